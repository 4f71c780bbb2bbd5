// The file list of the selected disc: what "&Zobraz súbory" shows for the
// forms of file-list lines, and what a line it cannot read leaves behind.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include "CatalogueFixture.h"
#include "MainWindowHarness.h"

namespace mavora::test {
namespace {

// Gathers the four column texts of an item in column order, so a whole row can be compared at
// once. Lines are stored as path, attributes, date, size, but the list shows path, size,
// attributes, date: "\Music\My_Song.mp3,A-A-,5.3.2003,4711" becomes {"\Music\My_Song.mp3", "4711",
// "A-A-", "5.3.2003"}.
QStringList Row(QTreeWidgetItem* item)
{
    QStringList row;
    for (int column = 0; column < 4; ++column) {
        row.push_back(item->text(column));
    }
    return row;
}

// The rectangle in which the view draws the text of a cell, as its style
// lays the cell out.
QRect TextRect(QTreeWidget* list, QTreeWidgetItem* item, int column)
{
    // Builds the option the view would paint the cell with: the row's rectangle from
    // visualItemRect, narrowed to the column's header section. The style's SE_ItemViewItemText
    // then takes off its margins, so the text rectangle is narrower than columnWidth.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    option.fontMetrics = QFontMetrics(list->font());
    option.rect = list->visualItemRect(item);
    option.rect.setLeft(list->header()->sectionViewportPosition(column));
    option.rect.setWidth(list->columnWidth(column));
    option.text = item->text(column);
    option.features = QStyleOptionViewItem::HasDisplay;
    return list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
}

// True when the text's pixel advance in the list's font fits the style's text rectangle; a text
// exactly as wide as the rectangle counts as whole.
bool ShowsWhole(QTreeWidget* list, QTreeWidgetItem* item, int column)
{
    return QFontMetrics(list->font()).horizontalAdvance(item->text(column)) <= TextRect(list, item, column).width();
}

// The tooltip the list shows when the mouse rests on a cell; empty for none.
QString ToolTipAt(QTreeWidget* list, QTreeWidgetItem* item, int column)
{
    // A hidden tooltip goes away after a short delay; wait for it, so that
    // what is asked next is not answered by the previous cell's tooltip.
    QToolTip::hideText();
    // qWaitFor polls with its default timeout; a tooltip that never hides is reported, but the
    // query still goes on.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    // The cell's rectangle takes the column's left edge and width from the header and the row's
    // top and height from the item; its centre is where the mouse is said to rest.
    const QRect cell(list->header()->sectionViewportPosition(column), list->visualItemRect(item).top(),
                     list->columnWidth(column), list->visualItemRect(item).height());
    // The ToolTip help event carries both the viewport position and the matching global one.
    // sendEvent delivers it at once, so any tooltip is already up when the call returns.
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Each test calls StartWith before anything else; until then the list and button pointers stay
// null.
class FileListViewTest : public testing::Test {
protected:
    void StartWith(const std::vector<Disc>& discs)
    {
        // The catalogue is made and filled before the harness starts, so the main window finds
        // these discs.
        m_folder.CreateCatalogue();
        m_folder.AddDiscs(discs);
        m_harness = std::make_unique<MainWindowHarness>();
        m_harness->Start();
        // ListView1 is the file list and BitBtn1 the button that fills it from the selected disc.
        m_list = m_harness->Find<QTreeWidget>("ListView1");
        m_button = m_harness->Find<QPushButton>("BitBtn1");
    }

    ProgramFolderFixture m_folder;
    std::unique_ptr<MainWindowHarness> m_harness;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_button = nullptr;
};

TEST_F(FileListViewTest, ListShowsEachLineAsStoredWithLongPathsShortened)
{
    // One backslash, 121 letters and "\bcdefgh" (8 characters) make 130 characters; one more
    // letter makes 131.
    const std::string path130 = "\\" + std::string(121, 'a') + "\\bcdefgh";
    const std::string path131 = path130 + "z";
    ASSERT_EQ(path130.size(), 130U);
    // The lines cover an accented name, an empty line, the two path lengths, a date written "5.,
    // 3., 2003", and a line with a seventh field.
    StartWith({{"Môj disk", "", {"\\Music\\My_Song.mp3,A-A-,5.3.2003,4711", "\\Hudba\\Čučoriedky,----,1.1.2004,0",
                                 "", path130 + ",A---,2.2.2002,1", path131 + ",A---,2.2.2002,2",
                                 "\\Stary\\subor.txt,A---,5., 3., 2003,812", "\\viac,----,1.,2.,2003,9,navyse"},
                false, {}, {}, 0}});
    m_button->click();

    EXPECT_EQ(m_button->text(), QStringLiteral("&Zobraz súbory - disk: Môj disk"));
    // Seven lines give six rows: the empty line is left out.
    ASSERT_EQ(m_list->topLevelItemCount(), 6);
    EXPECT_EQ(Row(m_list->topLevelItem(0)), (QStringList{"\\Music\\My_Song.mp3", "4711", "A-A-", "5.3.2003"}));
    EXPECT_EQ(Row(m_list->topLevelItem(1)), (QStringList{"\\Hudba\\Čučoriedky", "0", "----", "1.1.2004"}));
    EXPECT_EQ(m_list->topLevelItem(2)->text(0), QString::fromStdString(path130));
    // The 130-character path is kept as it is. The 131-character one is cut to "\..." followed by
    // its end, here "hz".
    EXPECT_EQ(m_list->topLevelItem(3)->text(0), QStringLiteral("\\...hz"));
    // The date written with commas and spaces comes out as 5.3.2003, and the size is still read
    // from the field after it.
    EXPECT_EQ(Row(m_list->topLevelItem(4)), (QStringList{"\\Stary\\subor.txt", "812", "A---", "5.3.2003"}));
    // The extra seventh field "navyse" is ignored.
    EXPECT_EQ(Row(m_list->topLevelItem(5)), (QStringList{"\\viac", "9", "----", "1.2.2003"}));
    // The busy cursor set while filling is taken away again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
}

TEST_F(FileListViewTest, EmptyMemoGivesAnEmptyListAndTheCaption)
{
    StartWith({{"Prázdny", "", {}, false, {}, {}, 0}, {"Druhý", "", {"\\a,----,1.1.2001,0"}, false, {}, {}, 0}});
    // The list is first filled from the second disc, so the empty disc has rows to clear rather
    // than an empty list to keep.
    m_harness->Query().MoveTo(2);
    m_button->click();
    ASSERT_EQ(m_list->topLevelItemCount(), 1);
    m_harness->Query().MoveTo(1);
    m_button->click();
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
    EXPECT_EQ(m_button->text(), QStringLiteral("&Zobraz súbory - disk: Prázdny"));
}

TEST_F(FileListViewTest, UnreadableLineStopsTheFillingWithError13)
{
    // The third line gives a date in the comma form with no size after it; the fourth comes after
    // it.
    StartWith({{"Poškodený", "", {"\\ok1,A---,1.1.2001,10", "\\ok2,A---,1.1.2001,20", "\\zly,A---,5.,3.,2003",
                                  "\\neukazany,A---,1.1.2001,30"},
                false, {}, {}, 0}});
    m_harness->Prompts().ExpectMessage(QStringLiteral("Chyba č. 13"));
    m_button->click();
    EXPECT_TRUE(m_harness->Prompts().Satisfied()) << m_harness->Prompts().Report().toStdString();
    EXPECT_TRUE(m_harness->Prompts().ShownPrompts().back().text.startsWith(
        QStringLiteral("Chyba pri načítavaní obsahu disku z databázy!")));
    // Filling stops at the bad line. The two lines before it and the bad line's own row remain;
    // the fourth line is never added.
    ASSERT_EQ(m_list->topLevelItemCount(), 3);
    EXPECT_EQ(Row(m_list->topLevelItem(1)), (QStringList{"\\ok2", "20", "A---", "1.1.2001"}));
    // The row of the line that failed holds only its path.
    EXPECT_EQ(Row(m_list->topLevelItem(2)), (QStringList{"\\zly", "", "", ""}));
    // The cursor and list updates are restored even when filling stops with an error.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(m_list->updatesEnabled());
}

TEST_F(FileListViewTest, SelectingAnotherDiscLeavesTheListAsItWas)
{
    StartWith({{"Prvý", "", {"\\a,----,1.1.2001,0", "\\b,----,1.1.2001,0"}, false, {}, {}, 0},
               {"Druhý", "", {"\\c,----,1.1.2001,0"}, false, {}, {}, 0}});
    m_button->click();
    auto* grid = m_harness->Find<QTableView>("DBGrid1");
    // ClearAndSelect with Rows selects the whole row, as a click in the grid would.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(1, 1),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Grid row 1 is record position 2; positions count from 1.
    EXPECT_EQ(m_harness->Query().Position(), 2);
    // Moving to another disc does not refill the list, and the caption still names the first disc:
    // only the button fills them.
    EXPECT_EQ(m_list->topLevelItemCount(), 2);
    EXPECT_EQ(m_button->text(), QStringLiteral("&Zobraz súbory - disk: Prvý"));
}

TEST_F(FileListViewTest, ANewListStartsAtItsFirstLine)
{
    std::vector<std::string> many;
    // 300 lines are enough for the list to scroll both ways.
    for (int i = 0; i < 300; ++i) {
        many.push_back("\\subor_" + std::to_string(i) + ".txt,A---,1.1.2001," + std::to_string(i));
    }
    StartWith({{"Prvý", "", many, false, {}, {}, 0}, {"Druhý", "", many, false, {}, {}, 0}});
    m_button->click();
    m_list->scrollToBottom();
    m_list->horizontalScrollBar()->setValue(m_list->horizontalScrollBar()->maximum());
    // Makes sure the list really scrolled, so the zeros below show a reset and not a list that
    // never moved.
    ASSERT_GT(m_list->verticalScrollBar()->value(), 0);

    m_harness->Query().MoveTo(2);
    m_button->click();
    EXPECT_EQ(m_list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m_list->horizontalScrollBar()->value(), 0);
    // The item at the viewport's top-left corner must be the first line.
    EXPECT_EQ(m_list->itemAt(QPoint(2, 2)), m_list->topLevelItem(0));
}

// Sizes of a DVD image and dates with two-digit days and months show whole
// at every window size; the name column takes what the other three leave.
TEST_F(FileListViewTest, SizeAndDateColumnsHoldTheirLongestValues)
{
    // The size 4400000000 does not fit in 32 bits, and both dates have two-digit days and months.
    StartWith({{"DVD", "", {"\\obraz.iso,A---,28.12.2026,4400000000", "\\Archív,-H-S,31.10.2026,0"}, false, {}, {}, 0}});
    m_button->click();
    TMavoraForm& form = m_harness->Form();
    for (const QSize& size : {QSize(800, 559), QSize(1024, 700), QSize(1600, 1000)}) {
        form.resize(size);
        // FormResize is called after resize and pending events are processed, so the columns are
        // laid out for the new size before they are measured.
        form.FormResize();
        QApplication::processEvents();
        for (QTreeWidgetItem* item : {m_list->topLevelItem(0), m_list->topLevelItem(1)}) {
            for (int column = 0; column < 4; ++column) {
                EXPECT_TRUE(ShowsWhole(m_list, item, column))
                    << size.width() << "x" << size.height() << ": " << item->text(column).toStdString();
            }
        }
        int columns = 0;
        for (int column = 0; column < 4; ++column) {
            // No column is narrower than its header's size hint.
            EXPECT_GE(m_list->columnWidth(column), m_list->header()->sectionSizeHint(column)) << column;
            columns += m_list->columnWidth(column);
        }
        // The four widths add up to exactly the viewport's width, so nothing is left over and no
        // horizontal scrolling is possible.
        EXPECT_EQ(columns, m_list->viewport()->width()) << size.width();
        EXPECT_EQ(m_list->horizontalScrollBar()->maximum(), 0) << size.width();
    }
}

TEST_F(FileListViewTest, APathWiderThanItsColumnKeepsItsFileNameInViewAndShowsWholeAsATooltip)
{
    const std::string folder = "\\Zálohy_z\\dovolenky_v_Tatrách_a_na_Orave_2004\\Fotografie_z_výletov_po_horách";
    const std::string longPath = folder + "\\Štrbské_pleso_pri_západe_slnka_číslo_0042.jpg";
    const std::string shortPath = "\\krátky.txt";
    const std::string veryLong = "\\" + std::string(140, 'a') + "\\koniec.txt";
    StartWith({{"Dlhé", "", {longPath + ",A---,1.1.2004,10", shortPath + ",A---,1.1.2004,10",
                             veryLong + ",A---,1.1.2004,10"},
                false, {}, {}, 0}});
    m_button->click();
    QApplication::processEvents();
    const QString whole = QString::fromStdString(longPath);
    // The path is shorter than 131 characters, so the stored text stays whole and any shortening
    // on screen comes from the view.
    ASSERT_LT(whole.size(), 131);
    QTreeWidgetItem* item = m_list->topLevelItem(0);
    ASSERT_EQ(item->text(0), whole);
    ASSERT_FALSE(ShowsWhole(m_list, item, 0));
    // Elides the text the way the view does, with its elide mode, to the width of the text
    // rectangle.
    const QString shown = QFontMetrics(m_list->font())
                              .elidedText(item->text(0), m_list->textElideMode(), TextRect(m_list, item, 0).width());
    // The shortened text must keep its end, the file's name.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Štrbské_pleso_pri_západe_slnka_číslo_0042.jpg"))) << shown.toStdString();
    EXPECT_EQ(ToolTipAt(m_list, item, 0), whole);

    // A path that shows whole needs no tooltip; one shortened to its end
    // shows its whole path.
    EXPECT_EQ(ToolTipAt(m_list, m_list->topLevelItem(1), 0), QString());
    // veryLong has 152 characters, over the limit, so its stored text is shortened at the start;
    // its tooltip still gives the whole path.
    EXPECT_EQ(m_list->topLevelItem(2)->text(0).left(4), QStringLiteral("\\..."));
    EXPECT_EQ(ToolTipAt(m_list, m_list->topLevelItem(2), 0), QString::fromStdString(veryLong));
    // Hides the last tooltip so it does not remain visible after the test.
    QToolTip::hideText();
}

}  // namespace
}  // namespace mavora::test

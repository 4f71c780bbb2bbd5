// The menus of TMavoraForm: items, shortcuts and their enabling.
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTreeWidget>
#include <QPushButton>

#include "app/main_f.h"
#include "app/CommandBoundary.h"

namespace mavora {

namespace {

QAction* AddItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

}  // namespace

void TMavoraForm::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    m_databaza = bar->addMenu(QStringLiteral("&Databáza"));
    m_databaza->setObjectName(QStringLiteral("Databza1"));
    m_databaza->menuAction()->setObjectName(QStringLiteral("Databza1Action"));
    m_refresh1 = AddItem(m_databaza, "Refresh1", QStringLiteral("Re&fresh"));
    m_sqlPrikaz1 = AddItem(m_databaza, "SQLprkaz1", QStringLiteral("&SQL príkaz..."));
    m_reindexacia1 = AddItem(m_databaza, "Reindexcia1", QStringLiteral("&Reindexácia..."));
    m_export1 = AddItem(m_databaza, "Export1", QStringLiteral("&Export..."));
    m_statistika1 = AddItem(m_databaza, "tatistika1", QStringLiteral("Štatistika..."));
    m_databaza->addSeparator()->setObjectName(QStringLiteral("N1"));
    m_oPrograme1 = AddItem(m_databaza, "Oprograme1", QStringLiteral("&O programe"));
    m_koniec1 = AddItem(m_databaza, "Koniec1", QStringLiteral("&Koniec"));

    m_prvok = bar->addMenu(QStringLiteral("&Prvok"));
    m_prvok->setObjectName(QStringLiteral("Prvok1"));
    m_prvok->menuAction()->setObjectName(QStringLiteral("Prvok1Action"));
    m_novy1 = AddItem(m_prvok, "Nov1", QStringLiteral("&Nový..."));
    m_uprav1 = AddItem(m_prvok, "Uprav1", QStringLiteral("&Uprav..."));
    m_vymaz1 = AddItem(m_prvok, "Vyma1", QStringLiteral("&Vymaž"));
    m_hladaj1 = AddItem(m_prvok, "Hada1", QStringLiteral("&Hľadaj..."));
    m_hladajSpecialne1 = AddItem(m_prvok, "Hadapecilne1", QStringLiteral("Hľ&adaj špeciálne (filmy)..."));
    m_skocNa1 = AddItem(m_prvok, "Skona1", QStringLiteral("&Skoč na..."));
    m_prvok->addSeparator()->setObjectName(QStringLiteral("N2"));
    m_pozicany1 = AddItem(m_prvok, "Poian1", QStringLiteral("Požičaný..."));
    m_vypisPozicanych1 = AddItem(m_prvok, "Vpispoianch1", QStringLiteral("Výpis požičaných..."));

    m_servis = bar->addMenu(QStringLiteral("---SERVIS---"));
    m_servis->setObjectName(QStringLiteral("SERVIS1"));
    m_servis->menuAction()->setObjectName(QStringLiteral("SERVIS1Action"));
    AddItem(m_servis, "UPDATEDBInsertdateofinsrecord1", QStringLiteral("UPDATE DB: Insert date_of_ins_record_"));
    AddItem(m_servis, "UPDATEDB2", QStringLiteral("UPDATE DB: Pozicane"));
    AddItem(m_servis, "UPDATEDBFlagsmovies1", QStringLiteral("UPDATE DB: Flags_movies_"));
    AddItem(m_servis, "UPDATEDBalterFlagmoviesinsertINEF1",
            QStringLiteral("UPDATE DB: alter Flag_movies insert INE_F"));

    connect(m_databaza, &QMenu::aboutToShow, this, Guarded(&TMavoraForm::Databza1Click));
    connect(m_prvok, &QMenu::aboutToShow, this, Guarded(&TMavoraForm::Prvok1Click));

    const auto connectItem = [this](QAction* action, void (TMavoraForm::*handler)()) {
        connect(action, &QAction::triggered, this, Guarded(handler));
    };
    connectItem(m_refresh1, &TMavoraForm::Refresh1Click);
    connectItem(m_oPrograme1, &TMavoraForm::Oprograme1Click);
    connect(m_koniec1, &QAction::triggered, this, &QWidget::close);
    connectItem(m_novy1, &TMavoraForm::Nov1Click);
    connectItem(m_sqlPrikaz1, &TMavoraForm::SQLprkaz1Click);
    connectItem(m_skocNa1, &TMavoraForm::Skona1Click);
    connectItem(m_pozicany1, &TMavoraForm::Poian1Click);
    connectItem(m_vypisPozicanych1, &TMavoraForm::Vpispoianch1Click);
    connectItem(m_hladajSpecialne1, &TMavoraForm::Hadapecilne1Click);
    connectItem(m_hladaj1, &TMavoraForm::Hada1Click);
    connectItem(m_export1, &TMavoraForm::Export1Click);
    connectItem(m_statistika1, &TMavoraForm::tatistika1Click);

    AddMenuShortcut(m_refresh1, QKeySequence(Qt::CTRL | Qt::Key_R), &TMavoraForm::Databza1Click);
    AddMenuShortcut(m_sqlPrikaz1, QKeySequence(Qt::CTRL | Qt::Key_Q), &TMavoraForm::Databza1Click);
    AddMenuShortcut(m_export1, QKeySequence(Qt::CTRL | Qt::Key_X), &TMavoraForm::Databza1Click);
    AddMenuShortcut(m_statistika1, QKeySequence(Qt::CTRL | Qt::Key_T), &TMavoraForm::Databza1Click);
    AddMenuShortcut(m_oPrograme1, QKeySequence(Qt::CTRL | Qt::Key_O), &TMavoraForm::Databza1Click);
    AddMenuShortcut(m_novy1, QKeySequence(Qt::CTRL | Qt::Key_N), &TMavoraForm::Prvok1Click);
    AddMenuShortcut(m_uprav1, QKeySequence(Qt::CTRL | Qt::Key_E), &TMavoraForm::Prvok1Click);
    AddMenuShortcut(m_vymaz1, QKeySequence(Qt::CTRL | Qt::Key_D), &TMavoraForm::Prvok1Click);
    AddMenuShortcut(m_hladaj1, QKeySequence(Qt::CTRL | Qt::Key_F), &TMavoraForm::Prvok1Click);
    AddMenuShortcut(m_hladajSpecialne1, QKeySequence(Qt::CTRL | Qt::Key_G), &TMavoraForm::Prvok1Click);
    AddMenuShortcut(m_skocNa1, QKeySequence(Qt::CTRL | Qt::Key_J), &TMavoraForm::Prvok1Click);
    AddMenuShortcut(m_pozicany1, QKeySequence(Qt::CTRL | Qt::Key_U), &TMavoraForm::Prvok1Click);
    AddMenuShortcut(m_vypisPozicanych1, QKeySequence(Qt::CTRL | Qt::Key_W), &TMavoraForm::Prvok1Click);
    // Ctrl+Y belongs to the "&Databáza" title first, which takes the key:
    // it only renews the enabling, and renumbering is reached by the menu.
    AddMenuShortcut(m_reindexacia1, QKeySequence(Qt::CTRL | Qt::Key_Y), &TMavoraForm::Databza1Click);
}

// Each key has one owner, a shortcut of the window: it runs the enabling of
// the item's menu and then the item, if that left it enabled (a disabled
// QAction would not even see its key). The item only shows the key, as the
// text after a tab, which is where a menu draws an item's shortcut. An item
// must not hold the key itself: Qt judges the key of a menu item by the menu
// bar that holds its menu, so even a key limited to the item's own widget is
// live whenever the menu bar has the keyboard focus (after Alt, or after Esc
// out of an open menu), and with two owners of one key Qt runs neither. Ctrl+Y, shown by "&Reindexácia...",
// belongs to the "&Databáza" title and so only renews the enabling.
void TMavoraForm::AddMenuShortcut(QAction* action, const QKeySequence& key, void (TMavoraForm::*enabling)())
{
    action->setText(action->text() + QLatin1Char('\t') + key.toString(QKeySequence::NativeText));
    auto* shortcut = new QShortcut(key, this);
    shortcut->setObjectName(action->objectName() + QStringLiteral("Key"));
    shortcut->setContext(Qt::WindowShortcut);
    const bool titleTakesKey = action == m_reindexacia1;
    connect(shortcut, &QShortcut::activated, this, [this, action, enabling, titleTakesKey] {
        RunCommand([this, action, enabling, titleTakesKey] {
            (this->*enabling)();
            if (!titleTakesKey && action->isEnabled()) {
                action->trigger();
            }
        });
    });
}

void TMavoraForm::Databza1Click()
{
    const int count = RecordCountOrZero();
    const QScreen* display = screen();
    const int screenTop = display != nullptr ? display->geometry().top() : 0;
    m_sqlPrikaz1->setEnabled(count > 0 && y() - screenTop < 30);
    m_export1->setEnabled(count > 0);
    m_statistika1->setEnabled(count > 0);
    m_bitBtn1->setEnabled(count > 0);
    // The rows of a command that are not records cannot be renumbered, and
    // show a file list only when the command gave the name and the list.
    m_reindexacia1->setEnabled(!(m_query.IsOpen() && m_query.IsReadOnly()));
    if (m_query.IsOpen() && m_query.IsReadOnly() && !(m_query.HasColumn(kNAZOV_CD) && m_query.HasColumn(kSUBORY))) {
        m_bitBtn1->setEnabled(false);
    }
}

void TMavoraForm::Prvok1Click()
{
    const int count = RecordCountOrZero();
    m_pozicany1->setEnabled(m_schema.HasLending);
    m_uprav1->setEnabled(count > 0);
    m_vymaz1->setEnabled(count > 0);
    m_hladaj1->setEnabled(count > 0);
    m_vypisPozicanych1->setEnabled(!(m_lentListVisible && m_lentListVisible()));
    m_hladajSpecialne1->setEnabled(m_schema.HasMovieFlags);
    // The rows of a command that are not records (a join, an aggregate,
    // computed columns) cannot be changed: the commands that would are off.
    const bool readOnly = m_query.IsOpen() && m_query.IsReadOnly();
    m_novy1->setEnabled(!readOnly);
    if (readOnly) {
        for (QAction* item : {m_uprav1, m_vymaz1, m_pozicany1}) {
            item->setEnabled(false);
        }
    }
}

}  // namespace mavora

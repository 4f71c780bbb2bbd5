/*
 * A dialog that runs FindDuplicates over the shared result set, using the minimum size and the
 * name-only choice from its controls. It shows each group as a tree row with its copies as child
 * rows. ShowOutcome rebuilds the whole model from m_outcome every time, and m_searched decides
 * whether the summary and status texts appear. The name item of each row carries a disc index
 * under kDiscRole, and the context menu turns that index into the disc's bookmark for the gotoDisc
 * callback.
 */
#include "compare/duplicity_f.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <exception>

#include "shared/DialogFrame.h"
#include "shared/Libr.h"
#include "shared/QtText.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

// The role holds an int, which GotoDiscOf checks against the size of m_outcome.discs before using
// it.
constexpr int kDiscRole = Qt::UserRole + 1;  // a row's index into DuplicateOutcome::discs

// An item that sorts by its number, not by its text.
QStandardItem* NumberItem(qlonglong value) {
    auto* item = new QStandardItem;
    // The number is stored as display data rather than as text, so sorting compares values: as
    // text, "1000" would sort before "900".
    item->setData(value, Qt::DisplayRole);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QStandardItem* TextItem(const QString& text) { return new QStandardItem(text); }

}  // namespace

TDuplicityF::TDuplicityF(ResultSet& query, Progress& progress, std::function<void(ResultSet::Bookmark)> gotoDisc,
                         QWidget* parent)
    : QDialog(parent), m_query(query), m_progress(progress), m_gotoDisc(std::move(gotoDisc)) {
    SetUpFixedDialog(*this, "DuplicityF", QStringLiteral("Duplicity"), QSize(720, 500));

    Label1 = new QLabel(QStringLiteral("Najmenšia veľkosť (bajty):"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 14, 170, 16);
    Edit1 = new QLineEdit(QStringLiteral("0"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(180, 11, 130, 22);
    // Up to 18 digits: every such number fits a 64-bit size.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,18}")), Edit1));
    CheckBox1 = new QCheckBox(QStringLiteral("len podľa názvu"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(326, 12, 160, 20);
    BitBtn1 = MakeIconButton(this, "BitBtn1", QStringLiteral("&Začať !"), QRect(600, 8, 112, 27), QStyle::SP_MediaPlay);
    BitBtn1->setDefault(true);

    m_model = new QStandardItemModel(0, kColumns, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Názov / cesta"), QStringLiteral("Veľkosť"),
                                        QStringLiteral("Kópií"), QStringLiteral("Zbytočne"), QStringLiteral("Disk"),
                                        QStringLiteral("Názov disku")});
    TreeView1 = new QTreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setGeometry(8, 44, 704, 384);
    TreeView1->setModel(m_model);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setSortingEnabled(true);
    // Wasted bytes, largest first, is the same order in which the outcome lists its groups.
    TreeView1->sortByColumn(kWasted, Qt::DescendingOrder);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->header()->setStretchLastSection(true);
    TreeView1->setColumnWidth(kName, 260);
    TreeView1->setColumnWidth(kSize, 90);
    TreeView1->setColumnWidth(kCopies, 45);
    TreeView1->setColumnWidth(kWasted, 90);
    TreeView1->setColumnWidth(kDisc, 45);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 434, 704, 18);
    Label2->setFont(SansSerifFont(11, true));
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setGeometry(8, 454, 580, 18);
    BitBtn2 = MakeIconButton(this, "BitBtn2", QStringLiteral("&Zavrieť"), QRect(612, 466, 100, 27),
                             QStyle::SP_DialogCloseButton);

    connect(BitBtn1, &QPushButton::clicked, this, &TDuplicityF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(TreeView1, &QWidget::customContextMenuRequested, this, &TDuplicityF::ShowContextMenu);
    // At this point the outcome is empty and m_searched is false, so the dialog opens with an
    // empty tree and cleared labels.
    ShowOutcome();
}

TDuplicityF::~TDuplicityF() = default;

void TDuplicityF::BitBtn1Click() {
    DuplicateRequest request;
    // Empty text counts as 0, which keeps files of every size.
    request.minSize = Edit1->text().isEmpty() ? 0 : Edit1->text().toLongLong();
    request.nameOnly = CheckBox1->isChecked();
    // Emptying the outcome and showing it before the search means no groups from an earlier search
    // remain on screen while this one runs or if it fails.
    m_outcome = DuplicateOutcome{};
    m_searched = false;
    ShowOutcome();
    Status->setText(QStringLiteral("Prebieha hľadanie..."));
    try {
        // FindDuplicates, not FindDuplicateGroups, because ShowOutcome builds its child rows from
        // each group's copies.
        m_outcome = FindDuplicates(m_query, request, m_progress);
        m_searched = true;
    } catch (const std::exception& failure) {
        // m_searched is still false here, so ShowOutcome clears both labels, and only then is the
        // failure text written to Status.
        m_outcome = DuplicateOutcome{};
        ShowOutcome();
        Status->setText(QStringLiteral("Hľadanie zlyhalo."));
        ShowGeneralFailure(QStringLiteral("Duplicity sa nepodarilo nájsť:\n") + QString::fromStdString(ShownText(failure)));
        return;
    }
    ShowOutcome();
}

void TDuplicityF::ShowOutcome() {
    m_model->removeRows(0, m_model->rowCount());
    const int sortColumn = TreeView1->header()->sortIndicatorSection();
    const Qt::SortOrder sortOrder = TreeView1->header()->sortIndicatorOrder();
    // With sorting off, appended rows are not re-sorted one by one; the column and order the user
    // last chose are reapplied once afterwards.
    TreeView1->setSortingEnabled(false);
    for (const DuplicateGroup& group : m_outcome.groups) {
        QList<QStandardItem*> row{TextItem(ToQString(group.name)), NumberItem(group.size),
                                  NumberItem(qlonglong(group.copies.size())), NumberItem(qlonglong(group.wasted)),
                                  TextItem(QString()), TextItem(QString())};
        // A group row points at its first copy's disc, so "Prejdi na disk" on a group row goes to
        // the first disc in row order that holds it.
        if (!group.copies.empty()) row[kName]->setData(int(group.copies.front().disc), kDiscRole);
        for (const DuplicateCopy& copy : group.copies) {
            const DuplicateDisc& disc = m_outcome.discs[copy.disc];
            QList<QStandardItem*> child{TextItem(ToQString(copy.path)), NumberItem(copy.size), TextItem(QString()),
                                        TextItem(QString()), NumberItem(disc.number), TextItem(ToQString(disc.name))};
            child[kName]->setData(int(copy.disc), kDiscRole);
            row[kName]->appendRow(child);
        }
        m_model->appendRow(row);
    }
    TreeView1->setSortingEnabled(true);
    TreeView1->sortByColumn(sortColumn, sortOrder);
    Label2->setText(QStringLiteral("Zbytočne zabraté spolu: %1 bajtov").arg(qulonglong(m_outcome.totalWasted)));
    // The total was written just above, but it is cleared again when no search has completed.
    if (!m_searched) {
        Label2->clear();
        Status->clear();
        return;
    }
    QString status = QStringLiteral("Skupín: %1").arg(m_outcome.groups.size());
    // After Stop!, the groups cover only the discs walked before it, and the status says so ahead
    // of the count.
    if (m_outcome.stopped)
        status = QStringLiteral("Hľadanie bolo zastavené, skupiny sú len z prejdených diskov. ") + status;
    if (m_outcome.unreadableLines > 0)
        status += QStringLiteral(", nečitateľných riadkov: %1").arg(m_outcome.unreadableLines);
    Status->setText(status);
}

void TDuplicityF::GotoDiscOf(const QModelIndex& index) {
    if (!index.isValid()) return;
    const QVariant disc = index.siblingAtColumn(kName).data(kDiscRole);
    // This skips rows without the role, such as a group with no copies, and any index beyond the
    // current discs.
    if (!disc.isValid() || size_t(disc.toInt()) >= m_outcome.discs.size()) return;
    m_gotoDisc(m_outcome.discs[size_t(disc.toInt())].bookmark);
}

void TDuplicityF::ShowContextMenu(const QPoint& where) {
    const QModelIndex index = TreeView1->indexAt(where);
    if (!index.isValid()) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("DuplicityMenu"));
    const QAction* go = menu.addAction(QStringLiteral("Prejdi na disk"));
    // exec returns no action when the menu is dismissed, and that never equals go.
    if (menu.exec(TreeView1->viewport()->mapToGlobal(where)) == go) GotoDiscOf(index);
}

}  // namespace mavora

/*
 * Implements the compare-with-disc window. It builds fixed-geometry controls and fills the area
 * chooser from a replaceable source. The optional comparison and the stored flag are the whole
 * state behind what the three lists, their count labels and the Aktualizovať button show.
 * CompareSelectedDisc resets that state for Query1's current record and runs the dialog modally.
 * BitBtn1Click walks the chosen area with a Scanner through CompareDisc, and BitBtn2Click writes
 * the result back with StoreComparison after a question. ShowComparison follows each change of
 * that state, so the controls are rebuilt from it rather than patched.
 */
#include "compare/porovnaj_f.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <exception>

#include "intake/AreaChooser.h"
#include "intake/MountTable.h"
#include "intake/Scanner.h"
#include "catalogue/Catalogue.h"
#include "shared/DialogFrame.h"
#include "shared/Libr.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"
#include "shared/WordedFailure.h"

namespace mavora {
namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    return label;
}

QListWidget* MakeList(QWidget* parent, const char* name, const QRect& place) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(place);
    list->setUniformItemSizes(true);
    // ExtendedSelection lets the user pick several entries at once, for example to copy them.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

}  // namespace

TPorovnajF::TPorovnajF(ResultSet& query, Progress& progress, QWidget* parent)
    : QDialog(parent), m_query(query), m_progress(progress) {
    SetUpFixedDialog(*this, "PorovnajF", QStringLiteral("Porovnanie s diskom"), QSize(620, 520));

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Zvoľte oblasť:"), QRect(8, 8, 250, 16));
    ShellComboBox1 = new QComboBox(this);
    ShellComboBox1->setObjectName(QStringLiteral("ShellComboBox1"));
    SetUpAreaChooser(ShellComboBox1);
    ShellComboBox1->setGeometry(8, 24, 350, 22);
    BitBtn1 =
        MakeIconButton(this, "BitBtn1", QStringLiteral("&Začať !"), QRect(370, 21, 110, 27), QStyle::SP_MediaPlay);
    // As the default button, Začať is what Enter triggers.
    BitBtn1->setDefault(true);

    LabelAdded = MakeLabel(this, "LabelAdded", QString(), QRect(8, 58, 604, 16));
    ListAdded = MakeList(this, "ListAdded", QRect(8, 76, 604, 110));
    LabelRemoved = MakeLabel(this, "LabelRemoved", QString(), QRect(8, 192, 604, 16));
    ListRemoved = MakeList(this, "ListRemoved", QRect(8, 210, 604, 110));
    LabelChanged = MakeLabel(this, "LabelChanged", QString(), QRect(8, 326, 604, 16));
    ListChanged = MakeList(this, "ListChanged", QRect(8, 344, 604, 110));
    Status = MakeLabel(this, "Status", QString(), QRect(8, 460, 604, 18));
    Status->setFont(SansSerifFont(11, true));

    BitBtn2 = MakeIconButton(this, "BitBtn2", QStringLiteral("&Aktualizovať"), QRect(384, 486, 120, 27),
                             QStyle::SP_DialogSaveButton);
    BitBtn3 = MakeIconButton(this, "BitBtn3", QStringLiteral("&Zavrieť"), QRect(512, 486, 100, 27),
                             QStyle::SP_DialogCloseButton);

    connect(BitBtn1, &QPushButton::clicked, this, &TPorovnajF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TPorovnajF::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TPorovnajF::BitBtn3Click);

    // The default source reads the mount table afresh on every RefreshAreas call; SetAreaSource
    // replaces it and refills the chooser at once.
    m_areaSource = [] { return ListVolumes(MountTable::Read()); };
    RefreshAreas();
    // With no comparison yet, this shows empty lists, "–" for each count and a disabled
    // Aktualizovať.
    ShowComparison();
}

TPorovnajF::~TPorovnajF() = default;

void TPorovnajF::SetAreaSource(std::function<std::vector<Volume>()> source) {
    m_areaSource = std::move(source);
    RefreshAreas();
}

void TPorovnajF::RefreshAreas() { FillAreaChooser(ShellComboBox1, m_areaSource()); }

bool TPorovnajF::CompareSelectedDisc() {
    // The dialog does not open when Query1 is closed or empty, and false is returned; otherwise
    // the result of an earlier run is dropped so the new record starts with empty lists.
    if (!m_query.IsOpen() || m_query.RecordCount() == 0) return false;
    m_comparison.reset();
    m_stored = false;
    setWindowTitle(QStringLiteral("Porovnanie s diskom %1 – %2")
                       .arg(QString::number(m_query.GetInteger(kPORADIE)), ToQString(m_query.GetText(kNAZOV_CD)).trimmed()));
    ShowComparison();
    Status->clear();
    // exec blocks until the dialog closes, so m_stored then tells whether BitBtn2Click stored a
    // list during this opening.
    exec();
    return m_stored;
}

void TPorovnajF::ShowComparison() {
    ListAdded->clear();
    ListRemoved->clear();
    ListChanged->clear();
    // A stopped walk counts as not compared, so it shows "–" counts and empty lists rather than
    // zeros.
    const bool compared = m_comparison && !m_comparison->stopped;
    if (compared) {
        for (const std::string& line : m_comparison->added) ListAdded->addItem(ToQString(line));
        for (const std::string& line : m_comparison->removed) ListRemoved->addItem(ToQString(line));
        for (const ChangedEntry& entry : m_comparison->changed)
            ListChanged->addItem(ToQString(entry.after) + QStringLiteral("   (uložené: ") + ToQString(entry.before) +
                                 QStringLiteral(")"));
    }
    // The size argument is ignored when not compared: 3 added entries give "Pridané: 3", no
    // comparison gives "Pridané: –".
    const auto count = [compared](size_t n) { return compared ? QString::number(n) : QStringLiteral("–"); };
    LabelAdded->setText(QStringLiteral("Pridané: ") + count(compared ? m_comparison->added.size() : 0));
    LabelRemoved->setText(QStringLiteral("Odstránené: ") + count(compared ? m_comparison->removed.size() : 0));
    LabelChanged->setText(QStringLiteral("Zmenené: ") + count(compared ? m_comparison->changed.size() : 0));
    // The button stays off when the stored record already matches and after a store; a result that
    // differs only in how the list is written still enables it.
    BitBtn2->setEnabled(compared && !m_stored && !m_comparison->RecordUpToDate());
}

void TPorovnajF::BitBtn1Click() {
    // The old result is cleared first, so an unchosen area or a failed walk leaves no stale lists
    // behind.
    m_comparison.reset();
    m_stored = false;
    ShowComparison();
    // The area's path is the item's data; an empty path means nothing usable is chosen.
    const QString path = ShellComboBox1->currentData().toString();
    if (path.isEmpty()) {
        Status->setText(QStringLiteral("Zvoľte oblasť."));
        return;
    }
    Status->setText(QStringLiteral("Prebieha porovnanie..."));
    try {
        Scanner scanner;
        scanner.SetRootPath(path.toStdString());
        // If CompareDisc throws, m_comparison stays empty, so the lists stay blank and
        // Aktualizovať stays disabled.
        m_comparison = CompareDisc(m_query, scanner, m_progress);
    } catch (const std::exception& failure) {
        Status->setText(QStringLiteral("Porovnanie zlyhalo."));
        ShowGeneralFailure(QStringLiteral("Disk sa nepodarilo porovnať:\n") + QString::fromStdString(ShownText(failure)));
        return;
    }
    ShowComparison();
    // A stopped walk is reported first, then a full match, then equal files whose stored list
    // differs only in form, and otherwise a difference.
    if (m_comparison->stopped)
        Status->setText(QStringLiteral("Porovnanie bolo zastavené, nič sa neporovnalo."));
    else if (!m_comparison->Differs())
        Status->setText(m_comparison->RecordUpToDate() ? QStringLiteral("Disk sa zhoduje so záznamom.")
                                                       : QStringLiteral("Súbory sa zhodujú, zoznam sa líši len zápisom."));
    else
        Status->setText(QStringLiteral("Disk sa od záznamu líši."));
}

void TPorovnajF::BitBtn2Click() {
    // This repeats the button's conditions apart from RecordUpToDate, because the method can also
    // be called directly.
    if (!m_comparison || m_comparison->stopped || m_stored) return;
    const QString question = QStringLiteral("Nahradiť zoznam súborov disku %1 novým?").arg(m_comparison->discNumber);
    if (Prompts::Current().Question(this, QStringLiteral("Aktualizovať"), question, Prompts::Icon::Question) !=
        Prompts::Answer::Yes)
        return;
    try {
        // If storing throws, m_stored stays false, so the button remains available for another
        // try.
        StoreComparison(m_query, *m_comparison);
    } catch (const std::exception& failure) {
        Status->setText(QStringLiteral("Zoznam sa neuložil, záznam ostal, ako bol."));
        ShowGeneralFailure(QStringLiteral("Zoznam súborov sa nepodarilo uložiť:\n") + QString::fromStdString(ShownText(failure)));
        return;
    }
    // Setting m_stored before ShowComparison disables Aktualizovať, while the lists keep showing
    // the comparison.
    m_stored = true;
    Status->setText(QStringLiteral("Nový zoznam súborov je uložený."));
    ShowComparison();
}

// However the dialog closes, CompareSelectedDisc returns only m_stored.
void TPorovnajF::BitBtn3Click() { accept(); }

}  // namespace mavora

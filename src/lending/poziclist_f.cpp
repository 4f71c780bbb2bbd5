#include "lending/poziclist_f.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "catalogue/QuietProgress.h"
#include "shared/IniFile.h"
#include "shared/Libr.h"
#include "shared/QtText.h"
#include "shared/SettingsNotSaved.h"

namespace mavora {
namespace {

constexpr const char* kSection = "Main";
constexpr const char* kShowAtStart = "ZP";
constexpr uint32_t kErrorSettings = 24;
const QString kShowAtStartWhat = QStringLiteral("zobrazenie zoznamu požičaných pri štarte");

const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kOlive(128, 128, 0);

QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// Shown modally by the menu command: a tool window, which the window manager
// keeps above the main window it belongs to.
constexpr Qt::WindowFlags kModalFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
// Shown at start beside the work: an ordinary window, so that a click on the
// main window brings the main window forward (a tool window would stay above
// it as long as it is shown).
constexpr Qt::WindowFlags kStartupFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
// The gap between the main window's menu bar and the list at start.
constexpr int kStartupGap = 3;

QString CountCaption(int rows) {
    return QStringLiteral("Zoznam požičaných médií (%1):").arg(rows);
}

}  // namespace

TPozicListF::TPozicListF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PozicListF"));
    setWindowTitle(QStringLiteral("Požičané..."));
    setWindowFlags(kModalFlags);
    setFixedSize(601, 342);
    setFont(SansSerifFont(11));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 601, 342);
    Panel1->setAutoFillBackground(true);
    SetBackground(Panel1, kRed);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(6, 26, 589, 272);

    Label1 = new QLabel(QStringLiteral("Zoznam požičaných médií:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(SansSerifFont(11, true));
    SetTextColour(Label1, kYellow);
    Label1->setGeometry(8, 6, 400, 17);

    ListView1 = new QTreeWidget(Panel1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(10, 30, 581, 264);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->setFont(SansSerifFont(11, true));
    ListView1->setHeaderLabels(
        {QStringLiteral("Názov"), QStringLiteral("Dátum požičania"), QStringLiteral("Poznámka")});
    // The headings in the regular face: the system font is wider than the
    // one the window was drawn for, and "Dátum požičania" must fit its 100 px.
    ListView1->header()->setFont(SansSerifFont(11));
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->header()->setSectionsClickable(true);
    ListView1->setColumnWidth(0, 210);
    ListView1->setColumnWidth(1, 100);
    ListView1->setColumnWidth(2, 255);
    {
        QPalette palette = ListView1->palette();
        palette.setColor(QPalette::Base, kOlive);
        ListView1->setPalette(palette);
    }
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TPozicListF::ListView1ColumnClick);

    CheckBox1 = new QCheckBox(QStringLiteral("Zobraziť pri ďalšom štarte"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    SetTextColour(CheckBox1, kYellow);
    CheckBox1->setGeometry(10, 310, 300, 19);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    BitBtn1->setGeometry(510, 306, 83, 27);
    connect(BitBtn1, &QPushButton::clicked, this, &TPozicListF::BitBtn1Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TPozicListF::Timer1Timer);
    Timer1->start();

    try {
        CheckBox1->setChecked(ProgramSettings().ReadBool(kSection, kShowAtStart, true));
    } catch (const std::exception&) {
        CheckBox1->setChecked(true);
        ReportError(kErrorSettings);
    }
}

TPozicListF::~TPozicListF() {
    try {
        ProgramSettings().WriteBool(kSection, kShowAtStart, CheckBox1->isChecked());
    } catch (const std::exception& e) {
        ReportSettingsNotSaved(kErrorSettings, e, kShowAtStartWhat);
    }
}

void TPozicListF::SetCatalogue(const ResultSet* query, const SchemaFlags* flags) {
    m_query = query;
    m_flags = flags;
}

void TPozicListF::SetProgress(Progress* progress) { m_progress = progress; }

bool TPozicListF::RebuildLentList() {
    if (m_query == nullptr || m_flags == nullptr) {
        m_lent.clear();
        return false;
    }
    QuietProgress quiet;
    return mavora::RebuildLentList(*m_query, *m_flags, m_progress ? *m_progress : quiet, m_lent);
}

void TPozicListF::UseFlags(Qt::WindowFlags flags) {
    if (windowFlags() != flags) setWindowFlags(flags);
}

void TPozicListF::PlaceBelowMenuBar() {
    const auto* main = qobject_cast<const QMainWindow*>(ApplicationMainWindow());
    if (main == nullptr || main->menuWidget() == nullptr) {
        move(kStartupGap, kStartupGap);
        return;
    }
    const QWidget* menu = main->menuWidget();
    QPoint place = menu->mapToGlobal(QPoint(0, menu->height())) + QPoint(kStartupGap, kStartupGap);
    // Kept on the screen of the main window, also when that leaves less room.
    if (const QScreen* screen = main->screen()) {
        const QRect area = screen->availableGeometry();
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(place);
}

void TPozicListF::FillLentWindow(bool atStartup) {
    if (atStartup) {
        UseFlags(kStartupFlags);
        // The main window keeps the keyboard: the list is there to be seen.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        PlaceBelowMenuBar();
    }
    ListView1->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(m_lent.size()));
    for (const LentEntry& entry : m_lent)
        rows.push_back(new QTreeWidgetItem(QStringList{ToQString(entry.name), ToQString(entry.date), ToQString(entry.note)}));
    ListView1->addTopLevelItems(rows);
    Label1->setText(CountCaption(ListView1->topLevelItemCount()));
    if (atStartup) {
        // Shown without being activated, it comes up over the main window,
        // which stays the active one: activating the main window again would
        // make the window manager raise it over the list.
        show();
    }
}

void TPozicListF::StartupStep() {
    if (m_flags != nullptr && m_flags->HasLentMedia && CheckBox1->isChecked()) FillLentWindow(true);
}

void TPozicListF::Vpispoianch1Click() {
    if (m_flags == nullptr || !m_flags->HasLending || m_lent.empty()) return;
    FillLentWindow(false);
    UseFlags(kModalFlags);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    exec();
}

void TPozicListF::BitBtn1Click() { hide(); }

void TPozicListF::Timer1Timer() {
    const QColor now = Panel1->palette().color(QPalette::Window);
    if (now == ButtonFace())
        SetBackground(Panel1, kRed);
    else if (now == kRed)
        SetBackground(Panel1, ButtonFace());
}

void TPozicListF::ListView1ColumnClick(int) {
    // The rows stay in catalogue order: sorting is off and nothing reorders.
}

void TPozicListF::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    WriteShowAtStart();
}

void TPozicListF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPozicListF::WriteShowAtStart() {
    try {
        ProgramSettings().WriteBool(kSection, kShowAtStart, CheckBox1->isChecked());
    } catch (const std::exception& e) {
        ReportSettingsNotSaved(kErrorSettings, e, kShowAtStartWhat);
    }
}

}  // namespace mavora

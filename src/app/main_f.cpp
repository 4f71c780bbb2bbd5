#include "app/main_f.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include "app/CatalogueGridModel.h"
#include "app/FieldBinding.h"
#include "app/MainLayout.h"
#include "app/MavoraApplication.h"
#include "app/MountWatcher.h"
#include "app/ShortenPath.h"
#include "catalogue/FileListLine.h"
#include "commands/MainCommands.h"
#include "shared/QtText.h"
#include "shared/BusyCursor.h"
#include "shared/IniFile.h"
#include "shared/Failure.h"
#include "shared/WordedFailure.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"
#include "shared/SettingsNotSaved.h"
#include "shared/about_f.h"

namespace mavora {

namespace {

constexpr int kDesignWidth = 800;
// The unshortened path of a file-list entry longer than ShortenPath leaves.
constexpr int kWholePathRole = Qt::UserRole + 1;
constexpr int kDesignHeight = 559;

const QColor kOlive(128, 128, 0);
const QColor kMaroon(128, 0, 0);
const QColor kTeal(0, 128, 128);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// The selection keeps its colour when the view loses the focus.
void KeepSelectionVisible(QWidget* view)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(palette);
}

// The answer of the jump-to box as a number: blanks in front, an optional
// sign and decimal digits; anything else, or a number beyond the integer
// range, is 0.
int JumpNumber(const QString& answer)
{
    static const QRegularExpression number(QStringLiteral("^ *[+-]?[0-9]+$"));
    if (!number.match(answer).hasMatch()) {
        return 0;
    }
    bool ok = false;
    const int value = answer.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

constexpr const char* kWholeName = "mavoraWholeName";

// Shows a disc's name in label up to a little before right (an x of the
// window): "POŽIČANÉ" or the window's edge. A longer name (32 capitals in the
// bold face) is cut there with "…", and the whole name becomes the tooltip.
void ShowDiscName(QLabel* label, const QString& whole, int right)
{
    constexpr int kGap = 6;
    const int room = std::max(0, right - kGap - label->x());
    const QString shown = label->fontMetrics().elidedText(whole, Qt::ElideRight, room);
    label->setText(shown);
    label->setToolTip(shown == whole ? QString() : whole);
    label->setProperty(kWholeName, whole);
    label->adjustSize();
}

// "1 stĺpec", "3 stĺpce", "7 stĺpcov".
std::string SlovakColumnCount(int count)
{
    const char* noun = count == 1 ? "stĺpec" : (count >= 2 && count <= 4) ? "stĺpce" : "stĺpcov";
    return std::to_string(count) + " " + noun;
}

}  // namespace

TMavoraForm::TMavoraForm(ResultSet& query, bool serviceMode, QWidget* parent)
    : TMavoraForm(query, serviceMode, MainCommands(), parent)
{
}

TMavoraForm::TMavoraForm(ResultSet& query, bool serviceMode, CommandRegistry commands, QWidget* parent)
    : QMainWindow(parent), m_query(query), m_commands(std::move(commands))
{
    setObjectName(QStringLiteral("MavoraForm"));
    setWindowTitle(QStringLiteral("Mavora"));
    setFont(SansSerifFont(11, false));
    setMinimumSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);

    CreateControls();
    RegisterOwnCommands();
    CreateMenus();
    m_servis->menuAction()->setVisible(serviceMode);

    m_mountWatcher = new MountWatcher(this);
    connect(m_mountWatcher, &MountWatcher::MountsChanged, this, Guarded(&TMavoraForm::DeviceChanged));

    m_grid->setFocus();
}

TMavoraForm::~TMavoraForm()
{
    // The windows of the commands go first, as they went before the main
    // window when they were the program entry's.
    m_parts.Clear();
    FormDestroy();
    // The bindings and the model observe Query1, which outlives the window.
    m_checkBoxBinding.reset();
    m_filesBinding.reset();
    m_dateBinding.reset();
    m_grid->removeEventFilter(this);
    m_gridViewport->removeEventFilter(this);
    m_listView->viewport()->removeEventFilter(this);
    m_gridViewport = nullptr;
    delete m_grid;
    m_grid = nullptr;
    delete m_gridModel;
    m_gridModel = nullptr;
}

void TMavoraForm::CreateControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    auto makeLabel = [client](const char* name, const QString& text, int x, int y, int pixels, bool bold) {
        auto* label = new QLabel(text, client);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(SansSerifFont(pixels, bold));
        label->move(x, y);
        label->adjustSize();
        return label;
    };

    m_label1 = makeLabel("Label1", QStringLiteral("Záznam:"), 9, 5, 13, true);
    m_label2 = makeLabel("Label2", QStringLiteral("0/0"), 80, 3, 19, true);
    SetTextColour(m_label2, kBlue);
    m_label7 = makeLabel("Label7", QStringLiteral("Názov:"), 217, 5, 13, true);
    m_label8 = makeLabel("Label8", QStringLiteral("0/0"), 280, 3, 19, true);
    SetTextColour(m_label8, kBlue);
    m_label10 = makeLabel("Label10", QStringLiteral("POŽIČANÉ"), 688, 3, 16, true);
    m_label10->resize(92, 20);
    SetTextColour(m_label10, kRed);
    m_label10->setVisible(false);

    m_grid = new QTableView(client);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setGeometry(3, 25, 769, 281);
    m_gridModel = new CatalogueGridModel(m_query);
    m_grid->setModel(m_gridModel);
    m_grid->setFont(SansSerifFont(11, true));
    {
        QPalette palette = m_grid->palette();
        palette.setColor(QPalette::Base, kOlive);
        palette.setColor(QPalette::Text, Qt::black);
        m_grid->setPalette(palette);
    }
    KeepSelectionVisible(m_grid);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(true);
    m_grid->setShowGrid(true);
    m_grid->setWordWrap(false);
    m_grid->setCornerButtonEnabled(false);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_grid->font()).height() + 4);
    QHeaderView* titles = m_grid->horizontalHeader();
    titles->setFont(SansSerifFont(11, true));
    SetTextColour(titles, kMaroon);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    m_grid->installEventFilter(this);
    m_gridViewport = m_grid->viewport();
    m_gridViewport->installEventFilter(this);
    connect(m_gridModel, &CatalogueGridModel::CurrentRowChanged, this,
            [this](int row) { RunCommand([this, row] { SelectGridRow(row); }); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid()) {
                    RunCommand([this, &current] { GridCurrentRowChanged(current.row()); });
                }
            });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { RunCommand([this] { DBGrid1ColEnter(); }); });

    m_listView = new QTreeWidget(client);
    m_listView->setObjectName(QStringLiteral("ListView1"));
    m_listView->setGeometry(9, 312, 768, 169);
    m_listView->setRootIsDecorated(false);
    m_listView->setItemsExpandable(false);
    m_listView->setUniformRowHeights(true);
    m_listView->setAllColumnsShowFocus(true);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setHeaderLabels({QStringLiteral("Názov"), QStringLiteral("Veľkosť (B)"), QStringLiteral("Attr."),
                                 QStringLiteral("Dátum")});
    m_listView->header()->setStretchLastSection(false);
    m_listView->header()->setSectionsMovable(false);
    // A path wider than its column loses its beginning, not the file name;
    // the path column takes what the size, attribute and date columns leave.
    m_listView->setTextElideMode(Qt::ElideLeft);
    m_listView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_listView->viewport()->installEventFilter(this);
    m_listView->setColumnWidth(0, 580);
    m_listView->setColumnWidth(1, 70);
    m_listView->setColumnWidth(2, 32);
    m_listView->setColumnWidth(3, 66);
    {
        QPalette palette = m_listView->palette();
        palette.setColor(QPalette::Base, kTeal);
        m_listView->setPalette(palette);
    }
    KeepSelectionVisible(m_listView);

    m_label3 = makeLabel("Label3", QStringLiteral("Súborov:"), 6, 488, 11, true);
    m_dbText1 = makeLabel("DBText1", QString(), 66, 488, 11, true);
    m_dbText1->resize(65, 17);
    SetTextColour(m_dbText1, kRed);
    m_label9 = makeLabel("Label9", QStringLiteral("Dátum vloženia:"), 152, 488, 11, true);
    m_dbText2 = makeLabel("DBText2", QString(), 250, 488, 11, true);
    m_dbText2->resize(65, 17);
    SetTextColour(m_dbText2, kRed);

    // The system font may be wider than the one the window was drawn with: a
    // value never starts inside its caption.
    m_dbText1->move(std::max(m_dbText1->x(), m_label3->geometry().right() + 4), m_dbText1->y());
    m_dbText2->move(std::max(m_dbText2->x(), m_label9->geometry().right() + 4), m_dbText2->y());
    // A whole date (15.12.2026) fits up to the music check box.
    m_dbText2->resize(std::max(65, 362 - 2 - m_dbText2->x()), m_dbText2->height());

    m_dbCheckBox1 = new QCheckBox(QStringLiteral("MPx/WMA"), client);
    m_dbCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    m_dbCheckBox1->setFont(SansSerifFont(11, true));
    SetTextColour(m_dbCheckBox1, kRed);
    m_dbCheckBox1->setGeometry(362, 488, 97, 17);
    // Read-only: it only shows CONT_MP3.
    m_dbCheckBox1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dbCheckBox1->setFocusPolicy(Qt::NoFocus);

    m_bitBtn1 = new QPushButton(QStringLiteral("&Zobraz súbory"), client);
    m_bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_bitBtn1->setGeometry(456, 486, 321, 27);
    m_bitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(m_bitBtn1, &QPushButton::clicked, this, Guarded(&TMavoraForm::BitBtn1Click));

    m_checkBoxBinding = std::make_unique<FieldBinding>(m_query, m_dbCheckBox1);
    m_filesBinding = std::make_unique<FieldBinding>(m_query, m_dbText1);
    m_dateBinding = std::make_unique<FieldBinding>(m_query, m_dbText2);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(2600);
    connect(m_timer1, &QTimer::timeout, this, Guarded(&TMavoraForm::Timer1Timer));
}

int TMavoraForm::RecordCountOrZero() const
{
    return m_query.IsOpen() ? m_query.RecordCount() : 0;
}

QString TMavoraForm::CurrentText(const char* column) const
{
    return ToQString(m_query.GetText(column));
}

void TMavoraForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_showPending) {
        // The notice is a modal box: it runs once the window is on screen,
        // not inside the show event.
        m_showPending = true;
        QTimer::singleShot(0, this, Guarded(&TMavoraForm::FormShow));
    }
}

void TMavoraForm::FormShow()
{
    const QString version = QString::fromStdString(FileVersionText(ProgramFile()));
    const QString notice = QStringLiteral("Toto je pracovná a nie úplná verzia programu Mavora (") + version +
                           QStringLiteral(")") + QStringLiteral(". Niektoré funkcie,\r") +
                           QStringLiteral("resp. časti programu nemusia fungovať korektne, resp. vôbec.\r") +
                           QStringLiteral("Autor programu neberie žiadnu zodpovednosť za chyby, alebo škody\r") +
                           QStringLiteral("spôsobené týmto programom!");
    Prompts::Current().Message(this, QStringLiteral("POZOR!"), notice, Prompts::Icon::Warning);
    // Closing the notice makes the main window the active one. It is asked
    // for here, before the lent list comes up over it without taking the
    // keyboard: activated after the list, the window manager would raise the
    // main window over it.
    activateWindow();
    FormActivate();
    // The window takes its saved place before the lent list is shown, which
    // places itself below the menu bar.
    ApplyPlacement();
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        Timer1Timer();
    }
}

void TMavoraForm::Timer1Timer()
{
    m_timer1->stop();
    RunHooks(m_commands.FirstShowHooks(), *this);
}

void TMavoraForm::CreateWindows()
{
    RunHooks(m_commands.Windows(), *this);
}

void TMavoraForm::ApplyPlacement()
{
    try {
        const IniFile settings = ProgramSettings();
        if (settings.ReadBool("Main", "Maximized", false)) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            move(settings.ReadInteger("Main", "PosX", 1), y());
            move(x(), settings.ReadInteger("Main", "PosY", 1));
            resize(settings.ReadInteger("Main", "Width", 795), height());
            resize(width(), settings.ReadInteger("Main", "Height", 559));
            KeepOnScreen();
        }
    } catch (const std::exception&) {
        ReportError(24);
    }
    // The placement may leave the size as it was; the columns set up when
    // the catalogue was opened still take the layout's widths.
    FormResize();
}

// A placement saved for other screens (a monitor since unplugged, a
// hand-edited size) is pulled into the available area of the screen the
// window lies on most, or of the primary screen when it lies on none.
void TMavoraForm::KeepOnScreen()
{
    const QRect frame = frameGeometry();
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* candidate : QGuiApplication::screens()) {
        const QRect common = candidate->availableGeometry().intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = candidate;
            bestArea = area;
        }
    }
    if (best == nullptr) {
        best = QGuiApplication::primaryScreen();
    }
    if (best == nullptr) {
        return;
    }
    const QRect area = best->availableGeometry();
    // The frame around the client area, as the window system draws it.
    const QSize border = frame.size() - size();
    const QSize client(std::max(minimumWidth(), std::min(width(), area.width() - border.width())),
                       std::max(minimumHeight(), std::min(height(), area.height() - border.height())));
    resize(client);
    const QSize outer = client + border;
    const int left = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    move(left, top);
}

void TMavoraForm::FormDestroy()
{
    try {
        IniFile settings = ProgramSettings();
        settings.WriteInteger("Main", "PosX", x());
        settings.WriteInteger("Main", "PosY", y());
        settings.WriteInteger("Main", "Width", width());
        settings.WriteInteger("Main", "Height", height());
        settings.WriteBool("Main", "Maximized", isMaximized());
    } catch (const std::exception& failure) {
        ReportSettingsNotSaved(24, failure, QStringLiteral("umiestnenie hlavného okna"));
    }
}

void TMavoraForm::FormActivate()
{
    try {
        if (!m_query.IsOpen()) {
            m_query.SetDatabaseDir(ProgramFolder());
            m_query.SetSql(kCatalogueSql);
            m_query.Open();
            m_schema = DetectSchemaLevel(m_query);
            m_schema.HasLentMedia = false;
            RunHooks(m_commands.CatalogueOpenedHooks(), *this);
            SetupGrid();
        }
        Databza1Click();
        Prvok1Click();
    } catch (const std::exception&) {
        ReportError(6);
        // What needs records is disabled while the catalogue is not open.
        Databza1Click();
        Prvok1Click();
    }
}

void TMavoraForm::SetupGrid()
{
    if (!m_query.IsOpen()) {
        m_query.Open();
    }
    if (m_query.IsReadOnly()) {
        SetupValuesGrid();
        return;
    }
    const int columns = m_gridModel->columnCount();
    for (int column = 0; column < columns; ++column) {
        m_grid->setColumnHidden(column, false);
    }
    std::vector<int> hidden = {2, 4, 6, 7, 8};
    if (m_schema.HasMovieFlags) {
        hidden.push_back(9);
    }
    if (m_schema.HasOtherFlag) {
        hidden.push_back(10);
    }
    // The columns are hidden by position, so a table that lacks one of them
    // cannot be shown.
    for (int column : hidden) {
        if (column >= columns) {
            const std::string table =
                m_query.Table() != nullptr ? m_query.Table()->DbfPath().filename().string() : kCatalogueTable;
            throw WordedFailure(table + ": the table has " + std::to_string(columns) +
                                    " columns; the catalogue grid needs at least " + std::to_string(column + 1),
                                table + ": tabuľka má " + SlovakColumnCount(columns) +
                                    "; mriežka katalógu potrebuje aspoň " + std::to_string(column + 1));
        }
        m_grid->setColumnHidden(column, true);
    }
    m_gridModel->SetColumnTitle(0, QStringLiteral("Poradie"));
    m_gridModel->SetColumnTitle(1, QStringLiteral("Názov"));
    m_grid->setColumnWidth(1, 300);
    m_gridModel->SetColumnTitle(3, QStringLiteral("Súborov"));
    m_grid->setColumnWidth(3, 110);
    m_gridModel->SetColumnTitle(5, QStringLiteral("Poznámka"));
    m_grid->setColumnWidth(5, 272);

    m_query.ColumnIndex(kCONT_MP3);
    m_checkBoxBinding->Bind(kCONT_MP3);
    m_query.ColumnIndex(kSUBOROV_CD);
    m_filesBinding->Bind(kSUBOROV_CD);
    m_dateBinding->Bind(m_schema.HasInsertDate ? kIN_DATE_1 : "");
    SelectGridRow(m_query.Position() - 1);
}

void TMavoraForm::SetupValuesGrid()
{
    for (int column = 0; column < m_gridModel->columnCount(); ++column) {
        m_grid->setColumnHidden(column, false);
        m_gridModel->SetColumnTitle(column, QString());
    }
    // The status controls show their column when the command gives it.
    m_checkBoxBinding->Bind(kCONT_MP3);
    m_filesBinding->Bind(kSUBOROV_CD);
    m_dateBinding->Bind(m_schema.HasInsertDate ? kIN_DATE_1 : "");
    m_grid->resizeColumnsToContents();
    SelectGridRow(m_query.Position() - 1);
}

void TMavoraForm::FormResize()
{
    const MainLayout layout = ComputeMainLayout(width(), height());
    m_grid->resize(layout.gridWidth, layout.gridHeight);
    m_listView->resize(layout.listWidth, layout.listHeight);
    m_listView->move(m_listView->x(), layout.listTop);
    m_label10->move(layout.lentMarkLeft, m_label10->y());
    if (const QVariant name = m_label8->property(kWholeName); name.isValid()) {
        ShowDiscName(m_label8, name.toString(), m_label10->isHidden() ? width() : m_label10->x());
    }
    for (QWidget* widget : {static_cast<QWidget*>(m_label3), static_cast<QWidget*>(m_dbText1),
                            static_cast<QWidget*>(m_label9), static_cast<QWidget*>(m_dbText2),
                            static_cast<QWidget*>(m_dbCheckBox1)}) {
        widget->move(widget->x(), layout.statusRowTop);
    }
    m_bitBtn1->move(layout.buttonLeft, layout.buttonTop);
    const int gridColumns[] = {0, 1, 3, 5};
    // The widths are the catalogue's columns'; a command's values keep theirs.
    for (int i = 0; i < 4 && !(m_query.IsOpen() && m_query.IsReadOnly()); ++i) {
        m_grid->setColumnWidth(gridColumns[i], layout.gridColumns[static_cast<size_t>(i)]);
    }
    SizeListColumns(layout);
}

// The layout's widths, widened where the font needs more for the longest
// value of a column (a DVD's size, a date with a two-digit day and month)
// or for its title. The path column stretches over the rest.
void TMavoraForm::SizeListColumns(const MainLayout& layout)
{
    const QFontMetrics metrics(m_listView->font());
    const int margins = 2 * (m_listView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_listView) + 1) + 4;
    const QString longest[] = {QString(), QStringLiteral("4400000000"), QStringLiteral("AHRS"),
                               QStringLiteral("28.12.2026")};
    for (int i = 1; i < 4; ++i) {
        const int width = std::max({layout.listColumns[static_cast<size_t>(i)],
                                    metrics.horizontalAdvance(longest[i]) + margins,
                                    m_listView->header()->sectionSizeHint(i)});
        m_listView->setColumnWidth(i, width);
    }
}

// The whole path of an entry whose path does not show whole: shortened to
// its end, or elided because the column is narrower than the path.
QString TMavoraForm::ListView1ToolTip(const QPoint& at) const
{
    const QModelIndex index = m_listView->indexAt(at);
    if (!index.isValid() || index.column() != 0) {
        return {};
    }
    const QString whole = index.data(kWholePathRole).toString();
    if (!whole.isEmpty()) {
        return whole;
    }
    QStyleOptionViewItem option;
    option.initFrom(m_listView->viewport());
    option.rect = m_listView->visualRect(index);
    option.text = index.data().toString();
    option.features = QStyleOptionViewItem::HasDisplay;
    const QRect text = m_listView->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, m_listView);
    return QFontMetrics(m_listView->font()).horizontalAdvance(option.text) > text.width() ? option.text : QString();
}

void TMavoraForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMavoraForm::DBGrid1ColEnter()
{
    const int count = RecordCountOrZero();
    const int position = count > 0 ? m_query.Position() : 0;
    m_label2->setText(QString::number(position) + QStringLiteral(" / ") + QString::number(count));
    m_label2->adjustSize();
    PlaceNameCaption();
    // Run on every key and focus change of the grid: a record that cannot be
    // read leaves the name empty with the reason as its tool tip, as the bound
    // fields do, instead of a box at each key press.
    QString name;
    QString problem;
    bool lent = false;
    try {
        if (position > 0 && m_query.HasColumn(kNAZOV_CD)) {
            name = CurrentText(kNAZOV_CD);
        }
        lent = position > 0 && m_query.HasColumn(kD_POZIC) && !m_query.GetText(kD_POZIC).empty();
    } catch (const std::exception& failure) {
        name.clear();
        lent = false;
        problem = QString::fromStdString(ShownText(failure));
    }
    lent = lent && m_schema.HasLending;
    ShowDiscName(m_label8, name, lent ? m_label10->x() : width());
    if (!problem.isEmpty()) {
        m_label8->setToolTip(problem);
    }
    if (m_schema.HasLending) {
        m_label10->setVisible(lent);
    }
}

// "Názov:" and the name keep their places while the counter is short and
// move right, the same distance apart, once it reaches them
// ("100000 / 100000").
void TMavoraForm::PlaceNameCaption()
{
    constexpr int kCaptionLeft = 217;
    constexpr int kNameLeft = 280;
    constexpr int kGap = 12;
    const int left = std::max(kCaptionLeft, m_label2->geometry().right() + 1 + kGap);
    m_label7->move(left, m_label7->y());
    m_label8->move(left + (kNameLeft - kCaptionLeft), m_label8->y());
}

void TMavoraForm::Refresh1Click()
{
    if (m_query.IsOpen() && m_query.Modified()) {
        return;
    }
    m_query.Close();
    FormActivate();
    SetupGrid();
    FormResize();
}

void TMavoraForm::Skona1Click()
{
    const std::optional<QString> answer =
        Prompts::Current().Input(this, QStringLiteral("poradové číslo: "), QString(), QStringLiteral("1"));
    const int number = JumpNumber(answer.value_or(QStringLiteral("1")));
    if (number >= 1 && number <= RecordCountOrZero() && m_query.HasColumn(kPORADIE)) {
        m_query.Locate(kPORADIE, std::to_string(number));
    }
}

void TMavoraForm::BitBtn1Click()
{
    bool failed = false;
    QList<QTreeWidgetItem*> items;
    {
        BusyCursor busy;
        m_listView->setUpdatesEnabled(false);
        try {
            m_bitBtn1->setText(QStringLiteral("&Zobraz súbory - disk: ") + CurrentText(kNAZOV_CD));
            m_listView->clear();
            const std::vector<std::string> lines = m_query.GetMemoLines(kSUBORY);
            items.reserve(static_cast<qsizetype>(lines.size()));
            for (const std::string& line : lines) {
                FileListEntry entry;
                const ParseResult result = ParseFileListLine(line, entry);
                if (result == ParseResult::Empty) {
                    continue;
                }
                auto* item = new QTreeWidgetItem(QStringList{ToQString(ShortenPath(entry.path))});
                if (entry.path.size() > kShortPathLimit) {
                    item->setData(0, kWholePathRole, ToQString(entry.path));
                }
                items.push_back(item);
                if (result == ParseResult::Unmapped) {
                    throw Failure("SUBORY: the file-list line \"" + line + "\" cannot be read");
                }
                item->setText(1, ToQString(entry.size));
                item->setText(2, ToQString(entry.attributes));
                item->setText(3, ToQString(entry.date));
            }
        } catch (const std::exception&) {
            failed = true;
        }
        m_listView->addTopLevelItems(items);
        // A new list starts at its first line, whatever the last one showed.
        m_listView->scrollToTop();
        m_listView->horizontalScrollBar()->setValue(0);
        m_listView->setUpdatesEnabled(true);
    }
    m_listView->setFocus();
    if (failed) {
        ReportError(13);
    }
}

void TMavoraForm::ShowFileListRow(int row)
{
    BitBtn1Click();
    if (QTreeWidgetItem* item = m_listView->topLevelItem(row)) {
        m_listView->setCurrentItem(item);
        m_listView->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    }
    raise();
    activateWindow();
    m_listView->setFocus();
}

void TMavoraForm::Oprograme1Click()
{
    if (TAboutBox* about = m_parts.Find<TAboutBox>()) {
        about->exec();
    }
    FormActivate();
}

void TMavoraForm::DeviceChanged()
{
    RunHooks(m_commands.MountsChangedHooks(), *this);
}

void TMavoraForm::SelectGridRow(int row)
{
    if (m_syncingGrid || m_grid == nullptr) {
        return;
    }
    m_syncingGrid = true;
    QItemSelectionModel* selection = m_grid->selectionModel();
    if (row < 0 || row >= m_gridModel->rowCount()) {
        selection->clear();
    } else {
        int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
        if (m_grid->isColumnHidden(column)) {
            column = 0;
        }
        const QModelIndex index = m_gridModel->index(row, column);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
    }
    m_syncingGrid = false;
}

void TMavoraForm::GridCurrentRowChanged(int row)
{
    if (m_syncingGrid || !m_query.IsOpen() || m_query.ControlsDisabled()) {
        return;
    }
    if (row + 1 == m_query.Position()) {
        return;
    }
    m_syncingGrid = true;
    try {
        m_query.MoveTo(row + 1);
    } catch (...) {
        // The grid returns to the record the set stayed on; the failure goes
        // on to the boundary of the slot, which shows it.
        m_syncingGrid = false;
        SelectGridRow(m_query.Position() - 1);
        throw;
    }
    m_syncingGrid = false;
}

void TMavoraForm::AskDeleteRecord()
{
    if (!m_query.IsOpen() || m_query.RecordCount() == 0 || m_query.IsReadOnly()) {
        return;
    }
    const Prompts::Answer answer = Prompts::Current().Question(this, QStringLiteral("Potvrdenie"),
                                                               QStringLiteral("Vymazať záznam?"),
                                                               Prompts::Icon::Question);
    if (answer == Prompts::Answer::Yes) {
        m_query.Delete();
    }
}

bool TMavoraForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
                Guarded(&TMavoraForm::AskDeleteRecord)();
                return true;
            }
            Guarded(&TMavoraForm::DBGrid1ColEnter)();
            break;
        }
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
            Guarded(&TMavoraForm::DBGrid1ColEnter)();
            break;
        case QEvent::FocusOut:
            RunCommand([this] {
                // A new record left without any change is dropped.
                if (m_query.IsOpen() && m_query.State() == ResultSetState::Insert && !m_query.Modified()) {
                    m_query.Cancel();
                }
                DBGrid1ColEnter();
            });
            break;
        default:
            break;
        }
    } else if (watched == m_listView->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ListView1ToolTip(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, m_listView->viewport());
        }
        return true;
    } else if (m_gridViewport != nullptr && watched == m_gridViewport) {
        if (event->type() == QEvent::MouseButtonPress &&
            !m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
            // A click below the last row (or right of the last column) keeps
            // the selected disc highlighted; the view would clear it while
            // Query1 stays on that disc.
            m_grid->setFocus(Qt::MouseFocusReason);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
            // The view handles the click first, so the fields show the row
            // just selected.
            const bool handled = QMainWindow::eventFilter(watched, event);
            QTimer::singleShot(0, this, Guarded(&TMavoraForm::DBGrid1ColEnter));
            return handled;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace mavora

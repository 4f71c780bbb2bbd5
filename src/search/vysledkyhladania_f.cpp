/*
 * Builds the dialog that shows a search report through a ReportView reading m_report, saves that
 * report on a right click, and lines the dialog up with the main window. Each show, and each
 * activation that is not a return from the dialog's own prompts, runs FormActivate, which copies
 * the main window's left edge and width while keeping its own top and height. RichEdit1MouseUp
 * sets m_inOwnPrompt around the question and the save dialog, and changeEvent records that flag
 * when activation is lost, so coming back from those prompts leaves the window where the user put
 * it.
 */
#include "search/vysledkyhladania_f.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFontInfo>
#include <QVBoxLayout>
#include <utility>

#include "search/ReportView.h"
#include "search/RtfWriter.h"
#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"

namespace mavora {
namespace {

// The number passed to ReportError when the report cannot be written.
constexpr uint32_t kErrorSaveResults = 20;

}  // namespace

TVysledkyHladaniaF::TVysledkyHladaniaF(QWidget* mainWindow) : QDialog(mainWindow), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("VysledkyHladaniaF"));
    setWindowTitle(QStringLiteral("Výsledky hľadania"));
    // Resizable, with the system menu and the maximise box only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setFont(SansSerifFont(11));
    // Only the starting size: FormActivate replaces the left edge and the width whenever the
    // window is shown.
    resize(544, 375);

    RichEdit1 = new ReportView(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // The report font of every search report.
    RichEdit1->setFont(SansSerifFont(11, true));
    RichEdit1->setToolTip(QStringLiteral("Stlačením pravého tlačítka na myši môžete výsledky uložiť..."));
    // The view reads the report through this pointer. The report is a member of this dialog, so it
    // lives as long as the view.
    RichEdit1->SetReport(&m_report);
    auto* layout = new QVBoxLayout(this);
    // With no margins the view fills the whole client area.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit1);

    connect(RichEdit1, &ReportView::MouseReleased, this, &TVysledkyHladaniaF::RichEdit1MouseUp);
    connect(RichEdit1, &ReportView::KeyPressed, this, &TVysledkyHladaniaF::RichEdit1KeyPress);
}

void TVysledkyHladaniaF::ReportChanged() {
    RichEdit1->ReportChanged();
}

void TVysledkyHladaniaF::FormActivate() {
    if (!m_mainWindow) return;
    // Edges of the frames, as the user sees them; the frame of this window
    // is known once it is on screen and corrected on the next activation.
    const QRect owner = m_mainWindow->frameGeometry();
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // Border sizes are taken from this window's own frame. Example: owner frame x 100 and width
    // 800, a left border of 8 and borders totalling 16 give a client x of 108 and a width of 784,
    // so the outer frame spans 100 to 900, like the owner's. The width is kept at least 1.
    setGeometry(owner.x() + (inner.x() - frame.x()), inner.y(),
                std::max(1, owner.width() - (frame.width() - inner.width())), inner.height());
}

void TVysledkyHladaniaF::RichEdit1MouseUp(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    // The question, the save dialog and an error box are this window's own:
    // coming back from them keeps the place the user gave the window.
    m_inOwnPrompt = true;
    AskAndSave();
    m_inOwnPrompt = false;
}

void TVysledkyHladaniaF::AskAndSave() {
    Prompts& prompts = Prompts::Current();
    if (prompts.Question(this, QString(), QStringLiteral("Chcete uložiť výsledky do súboru?"),
                         Prompts::Icon::Question) != Prompts::Answer::Yes)
        return;
    const QString path = prompts.SaveFile(this, QStringLiteral("Uloženie výsledku hľadania"),
                                          QString::fromStdString(ProgramFolder().string()),
                                          {QStringLiteral("Rich Text (*.rtf)"), QStringLiteral("Text (*.txt)")},
                                          QStringLiteral("rtf"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty()) return;
    SaveResults(path);
}

bool TVysledkyHladaniaF::SaveResults(const QString& path) {
    bool saved = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // QFontInfo gives the family the view's font actually resolved to, and the RTF is written
        // with that family.
        const std::string family = FromQString(QFontInfo(RichEdit1->font()).family());
        // QFile::encodeName turns the name into the file-system bytes that std::filesystem
        // expects.
        SaveReportRtf(std::filesystem::path(QFile::encodeName(path).toStdString()), m_report,
                      ReportRtfFont(family));
        saved = true;
    } catch (const std::exception&) {
    }
    QApplication::restoreOverrideCursor();
    if (!saved) ReportError(kErrorSaveResults);
    return saved;
}

void TVysledkyHladaniaF::RichEdit1KeyPress(int key) {
    // Esc pressed in the view hides the dialog through reject, which ends its modal run.
    if (key == Qt::Key_Escape) reject();
}

void TVysledkyHladaniaF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TVysledkyHladaniaF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    if (!isActiveWindow()) {
        // The flag is recorded at the moment of leaving, so it still holds when activation
        // returns.
        m_awayInOwnPrompt = m_inOwnPrompt;
        return;
    }
    // std::exchange clears the flag and returns its old value, so only one return from a prompt
    // skips the realignment.
    if (!std::exchange(m_awayInOwnPrompt, false)) FormActivate();
}

}  // namespace mavora

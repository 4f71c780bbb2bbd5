/*
 * Builds the about dialog in code at fixed pixel places and shows it centred on its screen. Each
 * time the window is activated, it rewrites the version label from the file that m_programFile
 * returns. Ok or Enter accepts, and Escape rejects.
 */
#include "shared/about_f.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <exception>

#include "shared/Libr.h"
#include "shared/ProgramInfo.h"
#include "shared/QtText.h"

namespace mavora {
namespace {

// Every label gets its object name, an 11-point sans-serif font and a fixed place; callers change
// the font afterwards where they need another.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(SansSerifFont(11));
    label->setGeometry(place);
    return label;
}

}  // namespace

// An empty programFile is replaced by ProgramFile, so m_programFile always holds a callable.
TAboutBox::TAboutBox(QWidget* parent, std::function<std::filesystem::path()> programFile)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_programFile(programFile ? std::move(programFile) : std::function<std::filesystem::path()>(ProgramFile)) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(WindowCaption(QString()));
    setFixedSize(298, 214);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(8, 8, 281, 161);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 33, 33);
    ProgramIcon->setScaledContents(true);
    QIcon icon = QApplication::windowIcon();
    // Without an application window icon, the style's CD drive icon is drawn instead.
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_DriveCDIcon);
    ProgramIcon->setPixmap(icon.pixmap(33, 33));

    ProductName = MakeLabel(Panel1, "ProductName", QStringLiteral("Mavora"), QRect(88, 16, 180, 16));
    ProductName->setFont(SansSerifFont(13, true));
    // This text shows only until the first activation replaces it in FormActivate.
    Version = MakeLabel(Panel1, "Version", QStringLiteral("Verzia:   2002.1.1.1"), QRect(88, 40, 180, 16));
    Comments = MakeLabel(Panel1, "Comments", QStringLiteral("Informácia:"), QRect(8, 72, 265, 16));
    Label1 = MakeLabel(Panel1, "Label1",
                       QStringLiteral("Tento program slúži na archivovanie obsahu len počítačových CD diskov, "
                                      "nie audio CD!"),
                       QRect(8, 92, 265, 60));
    Label1->setFont(SansSerifFont(11, true));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);

    OKButton = new QPushButton(QStringLiteral("&Ok"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 178, 75, 25);
    // As the default button it answers Enter.
    OKButton->setDefault(true);
    OKButton->setFocus();
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::FormActivate() {
    try {
        // The file is read again on every activation. On a failure the label keeps its earlier
        // text and error 19 is reported.
        Version->setText(QStringLiteral("Verzia: ") + QString::fromStdString(FileVersionText(m_programFile())));
    } catch (const std::exception&) {
        ReportError(19);
    }
}

void TAboutBox::OKButtonClick() {
    accept();
}

void TAboutBox::FormKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Other keys go to QDialog, which handles Enter for the default button.
    QDialog::keyPressEvent(event);
}

bool TAboutBox::event(QEvent* event) {
    // FormActivate runs before the base class handles the activation.
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

// Moves the dialog so its centre meets the centre of the screen's free area. Example: a 1920 x
// 1040 free area at 0,0 has centre 959,519, the 298 x 214 dialog's centre is 148,106, so the
// dialog moves to 811,413.
void TAboutBox::showEvent(QShowEvent* event) {
    // Centred on the desktop, whoever owns it.
    if (QScreen* desk = screen()) move(desk->availableGeometry().center() - rect().center());
    OKButton->setFocus();
    QDialog::showEvent(event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    FormKeyPress(event);
}

}  // namespace mavora

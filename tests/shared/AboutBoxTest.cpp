/*
 * Checks the about dialog's fixed labels, geometry and title-bar flags, the version line it fills
 * in once activated, and the ways it closes. The second constructor argument supplies the file
 * whose version is read. When that call throws, the dialog reports error 19 and keeps the version
 * text it was built with.
 */
#include "shared/about_f.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "QtPrint.h"

#include "shared/Failure.h"
#include "shared/ProgramInfo.h"
#include "shared/ScriptedPrompts.h"

using namespace mavora;

namespace {

QString StampedVersion() {
    return QString::asprintf("%d.%02d.%02d.%02d", MAVORA_VERSION_MAJOR, MAVORA_VERSION_MINOR, MAVORA_VERSION_PATCH,
                             MAVORA_VERSION_TWEAK);
}

TEST(AboutBox, ShowsTheStampedVersionAndItsFixedTexts) {
    TAboutBox box;
    // Before activation the label still holds the text set at construction, not the stamped
    // version.
    EXPECT_EQ(box.Version->text(), QStringLiteral("Verzia:   2002.1.1.1"));
    // An empty caption, kept empty in the title bar (Qt would show the
    // program's name for an empty title), and a fixed dialog's title bar.
    EXPECT_EQ(box.windowTitle(), QStringLiteral(" "));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Geometry is checked to the pixel, so any change to the form's layout must update these
    // numbers.
    EXPECT_EQ(box.width(), 298);
    EXPECT_EQ(box.Panel1->size(), QSize(281, 161));
    EXPECT_EQ(box.ProgramIcon->size(), QSize(33, 33));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Mavora"));
    EXPECT_EQ(box.Comments->text(), QStringLiteral("Informácia:"));
    EXPECT_EQ(box.Label1->text(),
              QStringLiteral("Tento program slúži na archivovanie obsahu len počítačových CD diskov, nie audio CD!"));
    EXPECT_TRUE(box.Label1->font().bold());
    EXPECT_TRUE(box.OKButton->isDefault());
    EXPECT_EQ(box.OKButton->text(), QStringLiteral("&Ok"));

    // The ASSERT stops the test if the window never becomes active, since the focus and version
    // checks below depend on activation.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    EXPECT_EQ(box.Version->text(), QStringLiteral("Verzia: ") + StampedVersion());
    EXPECT_TRUE(box.OKButton->hasFocus());
    box.hide();
}

TEST(AboutBox, ClosesOnEscAndOnOk) {
    TAboutBox box;
    // exec() runs its own event loop, so the key press is queued on a zero-delay timer to fire
    // inside it; Esc rejects.
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(box.exec(), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());

    // The same dialog is executed again after being hidden; clicking OK accepts.
    QTimer::singleShot(0, &box, [&box] { box.OKButton->click(); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);

    // Enter presses the default button.
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(box.OKButton, Qt::Key_Return); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

TEST(AboutBox, AFileWithoutVersionLeavesTheBareLabelAndAFailureReportsError19) {
    // /bin/sh carries no version, so only the label's prefix remains.
    TAboutBox plain(nullptr, [] { return std::filesystem::path("/bin/sh"); });
    plain.FormActivate();
    EXPECT_EQ(plain.Version->text(), QStringLiteral("Verzia: "));

    // Set up before FormActivate so that the message shown for the failure is matched against
    // error 19's caption.
    ScriptedPrompts prompts;
    prompts.ExpectMessage(QStringLiteral("Chyba č. 19"));
    TAboutBox broken(nullptr, []() -> std::filesystem::path { throw Failure("/proc/self/exe: unreadable"); });
    broken.FormActivate();
    EXPECT_TRUE(prompts.Satisfied()) << prompts.Report().toStdString();
    // After the failure the label keeps its construction text, unlike the bare prefix in the
    // no-version case.
    EXPECT_EQ(broken.Version->text(), QStringLiteral("Verzia:   2002.1.1.1"));
}

}  // namespace

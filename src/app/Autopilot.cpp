/*
 * Does nothing unless MAVORA_AUTOPILOT is exactly "1". When it is, it installs a prompt handler
 * that writes message boxes to stderr and passes every other prompt to the handler it replaced. It
 * then checks every 100 ms until the form reports its first show, waits 300 ms, selects the first
 * record and runs the grid's column-enter and button handlers. After another 700 ms it grabs the
 * window into a PNG and quits. All timers use this object as their context, so destroying it
 * cancels any step still pending.
 */
#include "app/Autopilot.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "app/main_f.h"
#include "shared/Prompts.h"

namespace mavora {

namespace {

// Message boxes are confirmed at once; everything else goes to the real
// dialogs.
class OkPrompts : public Prompts {
public:
    explicit OkPrompts(Prompts& real) : m_real(real) {}

    // A message box needs no answer, so it only goes to stderr; questions, input and file choices
    // still need a real answer and are forwarded.
    void Message(QWidget*, const QString& caption, const QString& text, Icon) override
    {
        std::fprintf(stderr, "[%s] %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    }
    Answer Question(QWidget* owner, const QString& caption, const QString& text, Icon icon) override
    {
        return m_real.Question(owner, caption, text, icon);
    }
    std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& prompt,
                                 const QString& defaultText) override
    {
        return m_real.Input(owner, caption, prompt, defaultText);
    }
    QString SaveFile(QWidget* owner, const QString& title, const QString& directory, const QStringList& filters,
                     const QString& defaultSuffix) override
    {
        return m_real.SaveFile(owner, title, directory, filters, defaultSuffix);
    }
    QString ChooseFolder(QWidget* owner, const QString& title) override
    {
        return m_real.ChooseFolder(owner, title);
    }

private:
    Prompts& m_real;
};

}  // namespace

Autopilot::Autopilot(TMavoraForm& form) : m_form(form)
{
    // With any other value no handler is installed and no timer starts, so the destructor also has
    // nothing to undo.
    if (qEnvironmentVariable("MAVORA_AUTOPILOT") != QLatin1String("1")) {
        return;
    }
    m_screenshot = qEnvironmentVariable("MAVORA_SCREENSHOT");
    // Wraps whatever handler is current at this moment and keeps a reference to it, so that
    // handler must outlive this object.
    m_prompts = std::make_unique<OkPrompts>(Prompts::Current());
    Prompts::Install(m_prompts.get());
    QTimer::singleShot(100, this, &Autopilot::WaitForFirstShow);
}

Autopilot::~Autopilot()
{
    if (m_prompts) {
        Prompts::Install(nullptr);
    }
}

void Autopilot::WaitForFirstShow()
{
    // Checks again every 100 ms with no limit until the first show is done.
    if (!m_form.FirstShowDone()) {
        QTimer::singleShot(100, this, &Autopilot::WaitForFirstShow);
        return;
    }
    QTimer::singleShot(300, this, &Autopilot::ShowFirstDisc);
}

void Autopilot::ShowFirstDisc()
{
    ResultSet& query = m_form.Query1();
    // A closed or empty set skips the selection, but a requested screenshot is still taken.
    if (query.IsOpen() && query.RecordCount() > 0) {
        query.First();
        m_form.DBGrid1ColEnter();
        m_form.BitBtn1Click();
    }
    // Without MAVORA_SCREENSHOT the program keeps running after the first disc is shown.
    if (!m_screenshot.isEmpty()) {
        QTimer::singleShot(700, this, &Autopilot::SaveScreenshot);
    }
}

void Autopilot::SaveScreenshot()
{
    const QPixmap picture = m_form.grab();
    if (!picture.save(m_screenshot, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", m_screenshot.toUtf8().constData());
    }
    QApplication::quit();
}

}  // namespace mavora

/*
 * Answers prompts from a queue of expectations filled by the chainable Expect methods. Each prompt
 * method builds a Shown record and hands it to Take, which logs it, compares it with the front
 * expectation and removes that expectation only on a match. A mismatch leaves the queue as it is
 * and adds a failure line, so the prompt gets the empty or negative answer. Report later lists the
 * failures followed by the expectations never reached.
 */
#include "shared/ScriptedPrompts.h"

namespace mavora {
namespace {

// Names the kinds in the failure texts and in Report.
QString KindName(ScriptedPrompts::Kind kind) {
    switch (kind) {
    case ScriptedPrompts::Kind::Message:
        return QStringLiteral("message");
    case ScriptedPrompts::Kind::Question:
        return QStringLiteral("question");
    case ScriptedPrompts::Kind::Input:
        return QStringLiteral("input");
    case ScriptedPrompts::Kind::SaveFile:
        return QStringLiteral("save dialog");
    case ScriptedPrompts::Kind::ChooseFolder:
        return QStringLiteral("folder dialog");
    }
    return {};
}

// Fills the fields every kind shares; Input and SaveFile add their own afterwards.
ScriptedPrompts::Shown Prompt(ScriptedPrompts::Kind kind, QWidget* owner, const QString& caption,
                               const QString& text, Prompts::Icon icon) {
    ScriptedPrompts::Shown shown;
    shown.kind = kind;
    shown.owner = owner;
    shown.caption = caption;
    shown.text = text;
    shown.icon = icon;
    return shown;
}

}  // namespace

ScriptedPrompts::ScriptedPrompts() {
    Prompts::Install(this);
}

ScriptedPrompts::~ScriptedPrompts() {
    Prompts::Install(nullptr);
}

ScriptedPrompts& ScriptedPrompts::ExpectMessage(const QString& fragment) {
    // The answer and the text are placeholders here; Message never reads them.
    m_expected.push_back({Kind::Message, fragment, Answer::Ok, QString(), false});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectQuestion(const QString& fragment, Answer answer) {
    m_expected.push_back({Kind::Question, fragment, answer, QString(), false});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectInput(const QString& fragment, std::optional<QString> answer) {
    // A nullopt answer is stored as cancelled with an empty text, so Input returns nullopt for it.
    m_expected.push_back({Kind::Input, fragment, Answer::Ok, answer.value_or(QString()), !answer});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectSaveFile(const QString& fragment, const QString& path) {
    m_expected.push_back({Kind::SaveFile, fragment, Answer::Ok, path, false});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectChooseFolder(const QString& fragment, const QString& path) {
    m_expected.push_back({Kind::ChooseFolder, fragment, Answer::Ok, path, false});
    return *this;
}

QString ScriptedPrompts::Report() const {
    QStringList lines = m_failures;
    for (const Expected& e : m_expected) {
        lines << QStringLiteral("expected %1 \"%2\" was never shown").arg(KindName(e.kind), e.fragment);
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<ScriptedPrompts::Expected> ScriptedPrompts::Take(const Shown& shown) {
    // Every prompt is kept, matching or not, so ShownPrompts also holds the ones that failed.
    m_shown.push_back(shown);
    const QString what = QStringLiteral("%1 \"%2\" / \"%3\"").arg(KindName(shown.kind), shown.caption, shown.text);
    if (m_expected.empty()) {
        m_failures << QStringLiteral("unexpected %1").arg(what);
        return std::nullopt;
    }
    const Expected& next = m_expected.front();
    // Both the kind and the fragment must fit: an expected question "Delete" met by a message
    // "Delete file" fails, and the question stays at the front for the next prompt.
    if (next.kind != shown.kind ||
        !(shown.caption.contains(next.fragment) || shown.text.contains(next.fragment))) {
        m_failures << QStringLiteral("expected %1 \"%2\", shown %3").arg(KindName(next.kind), next.fragment, what);
        return std::nullopt;
    }
    // Moved out before pop_front, which would otherwise destroy the element the reference points
    // to.
    std::optional<Expected> taken(std::move(m_expected.front()));
    m_expected.pop_front();
    return taken;
}

void ScriptedPrompts::Message(QWidget* owner, const QString& caption, const QString& text, Icon icon) {
    Take(Prompt(Kind::Message, owner, caption, text, icon));
}

Prompts::Answer ScriptedPrompts::Question(QWidget* owner, const QString& caption, const QString& text, Icon icon) {
    auto e = Take(Prompt(Kind::Question, owner, caption, text, icon));
    // A failed match answers No, never Cancel.
    return e ? e->answer : Answer::No;
}

std::optional<QString> ScriptedPrompts::Input(QWidget* owner, const QString& caption, const QString& prompt,
                                              const QString& defaultText) {
    Shown shown = Prompt(Kind::Input, owner, caption, prompt, Icon::None);
    shown.defaultText = defaultText;
    auto e = Take(shown);
    if (!e || e->cancelled) return std::nullopt;
    return e->text;
}

QString ScriptedPrompts::SaveFile(QWidget* owner, const QString& title, const QString& directory,
                                  const QStringList& filters, const QString& defaultSuffix) {
    // The text is empty, so a non-empty fragment must occur in the title.
    Shown shown = Prompt(Kind::SaveFile, owner, title, QString(), Icon::None);
    shown.directory = directory;
    shown.filters = filters;
    shown.defaultSuffix = defaultSuffix;
    auto e = Take(shown);
    return e ? e->text : QString();
}

QString ScriptedPrompts::ChooseFolder(QWidget* owner, const QString& title) {
    auto e = Take(Prompt(Kind::ChooseFolder, owner, title, QString(), Icon::None));
    return e ? e->text : QString();
}

}  // namespace mavora

/*
 * Edits the selected catalogue record and deletes it. EditSelectedDisc posts any pending changes
 * and fills the two fields from the record. It then runs the dialog and passes StoreDiscEdit only
 * the fields whose text changed, or cancels the edit when the user chose Storno. BitBtn3Click puts
 * the record into edit state and applies the movie flags at once, so they are kept or dropped
 * together with the dialog's outcome. WrappingButton draws a caption that wraps inside a narrow
 * button. DeleteSelectedDisc is a free function working through the main window host: after the
 * user confirms, it deletes the disc, then refreshes the grid and renumbers the catalogue.
 */
#include "intake/uprav_f.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include "commands/MainWindowHost.h"
#include "commands/MainWindowParts.h"
#include "intake/DiscEdit.h"
#include "lending/MovFlag.h"
#include "maintenance/CataloguePack.h"
#include "maintenance/TableCommands.h"
#include "maintenance/TableComponent.h"
#include "shared/BusyCursor.h"
#include "shared/Libr.h"
#include "shared/Prompts.h"
#include "shared/QtText.h"
#include "shared/TypingLimit.h"

namespace mavora {
namespace {

// The name and note limits are enforced through TypingLimit on the two fields.
constexpr int kNameLength = 32;
constexpr int kNoteLength = 64;
constexpr uint32_t kErrorEdit = 7;
constexpr uint32_t kErrorDelete = 9;

}  // namespace

// Draws the bevel with an empty caption, then draws the caption itself word-wrapped in the
// contents rectangle. This lets "Film - príznaky" break onto two lines in a 75-pixel button.
void WrappingButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // Uses the disabled colour group when the button is disabled, so the text looks greyed like a
    // normal button's.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // The mnemonic marker is not drawn; the caption has none.
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, caption);
}

TUpravF::TUpravF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UpravF"));
    setWindowTitle(QStringLiteral("Upraviť prvok"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(257, 122);
    setFont(SansSerifFont(11));

    LabeledEdit1Label = new QLabel(QStringLiteral("Názov:"), this);
    LabeledEdit1Label->setObjectName(QStringLiteral("LabeledEdit1Label"));
    LabeledEdit1Label->setGeometry(8, 4, 160, 15);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    TypingLimit::Install(LabeledEdit1, kNameLength);
    LabeledEdit1->setGeometry(8, 19, 241, 21);
    LabeledEdit1Label->setBuddy(LabeledEdit1);

    LabeledEdit2Label = new QLabel(QStringLiteral("Poznámka:"), this);
    LabeledEdit2Label->setObjectName(QStringLiteral("LabeledEdit2Label"));
    LabeledEdit2Label->setGeometry(8, 44, 160, 15);
    LabeledEdit2 = new QLineEdit(this);
    LabeledEdit2->setObjectName(QStringLiteral("LabeledEdit2"));
    TypingLimit::Install(LabeledEdit2, kNoteLength);
    LabeledEdit2->setGeometry(8, 59, 241, 21);
    LabeledEdit2Label->setBuddy(LabeledEdit2);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setGeometry(8, 88, 75, 28);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Storno"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(88, 88, 75, 28);
    BitBtn3 = new WrappingButton(QStringLiteral("Film - príznaky"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(174, 86, 75, 32);

    // Ok and Storno map straight to accept and reject. EditSelectedDisc acts on the result of
    // exec.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TUpravF::BitBtn3Click);
    setTabOrder(LabeledEdit1, LabeledEdit2);
    setTabOrder(LabeledEdit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
}

void TUpravF::SetCatalogue(ResultSet* query, const SchemaFlags* flags) {
    m_query = query;
    m_flags = flags;
}

void TUpravF::SetMovieFlagsDialog(TMovFlagF* dialog) { m_movFlag = dialog; }

// A dialog set from outside wins. Otherwise one is created on first use as a Qt child and given
// the current catalogue.
TMovFlagF* TUpravF::MovieFlags() {
    if (m_movFlag) return m_movFlag;
    if (!m_ownMovFlag) {
        m_ownMovFlag = new TMovFlagF(this);
        m_ownMovFlag->SetCatalogue(m_query, m_flags);
    }
    return m_ownMovFlag;
}

// Each time the dialog is shown, it is centred on the primary screen using its frame size. Focus
// goes to the name after the base class has shown it.
void TUpravF::showEvent(QShowEvent* event) {
    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    QDialog::showEvent(event);
    LabeledEdit1->setFocus();
}

// Esc goes straight to reject, which EditSelectedDisc treats as Storno.
void TUpravF::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TUpravF::EditSelectedDisc() {
    try {
        if (m_query == nullptr) throw Failure("the edit dialog has no catalogue");
        ResultSet& query = *m_query;
        // Changes left pending in the record are stored first, so that Storno
        // throws away exactly what was done in this dialog.
        if (query.IsOpen() && query.Modified()) query.Post();
        // A table below level 3 has no MOV_FLAG: the dialog is not shown.
        BitBtn3->setEnabled(MovieFlagsEditable(query.GetText(kMOV_FLAG), query.GetText(kPOZNAMKA)));
        // The stored texts are kept to tell, after exec, which fields the user changed.
        const QString storedName = ToQString(query.GetText(kNAZOV_CD));
        const QString storedNote = ToQString(query.GetText(kPOZNAMKA));
        LabeledEdit1->setText(storedName);
        LabeledEdit2->setText(storedNote);
        LabeledEdit1->setFocus();
        if (exec() == QDialog::Accepted) {
            // A field the user left as shown keeps its stored bytes (a byte
            // that Windows-1250 leaves undefined does not come back from the
            // window's text).
            std::optional<std::string> name;
            std::optional<std::string> note;
            // An unchanged field stays nullopt, so StoreDiscEdit leaves it as stored.
            if (LabeledEdit1->text() != storedName) name = FromQString(LabeledEdit1->text());
            if (LabeledEdit2->text() != storedNote) note = FromQString(LabeledEdit2->text());
            StoreDiscEdit(query, name, note);
        } else if (query.IsOpen() && query.State() == ResultSetState::Edit) {
            // Storno: a flag change held in the record goes too.
            query.Cancel();
        }
    } catch (const std::exception&) {
        ReportError(kErrorEdit);
    }
}

void TUpravF::BitBtn3Click() {
    // Without a catalogue the button does nothing.
    if (m_query == nullptr) return;
    ResultSet& query = *m_query;
    TMovFlagF* flags = MovieFlags();
    flags->LoadFlagString(query.GetText(kMOV_FLAG));
    // Any result other than 1 leaves the record untouched.
    if (flags->Execute(QStringLiteral("Upravte nové príznaky pre film podľa vašich požiadaviek."),
                       QStringLiteral("Ok"), QStringLiteral("Storno"), true, true) != 1)
        return;
    // The record stays in edit state with the new flags. OK keeps them through StoreDiscEdit, and
    // Storno's Cancel in EditSelectedDisc drops them.
    query.Edit();
    ApplyMovieFlags(query, flags->BuildFlagString(), m_flags != nullptr && m_flags->HasOtherFlag);
}

void DeleteSelectedDisc(MainWindowHost& form) {
    ResultSet& query = form.Query1();
    // The busy cursor covers the question, the deletion and the refresh.
    BusyCursor busy;
    try {
        const Prompts::Answer answer =
            Prompts::Current().Question(form.Window(), QString(), QStringLiteral("Naozaj chcete vymazať tento záznam z databázy?"),
                                        Prompts::Icon::Question);
        if (answer == Prompts::Answer::Yes) {
            try {
                // A failed pack takes the deletion back: the disc stays.
                DeleteDisc(form.Parts().Get<TableComponent>(), query);
            } catch (...) {
                // The catalogue is shown again as it is.
                form.FormActivate();
                throw;
            }
            // Runs only after a successful deletion, so the grid, menus and numbering follow the
            // changed catalogue.
            form.SetupGrid();
            form.Databza1Click();
            form.Prvok1Click();
            RenumberCatalogue(form);
        }
        // Pending changes are posted whether the answer was Yes or No.
        if (query.IsOpen() && query.Modified()) query.Post();
    } catch (const std::exception&) {
        ReportError(kErrorDelete);
    }
}

}  // namespace mavora

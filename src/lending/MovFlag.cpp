#include "lending/MovFlag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "shared/IniFile.h"
#include "shared/Libr.h"
#include "shared/QtText.h"
#include "shared/TypingLimit.h"
#include "shared/WordedFailure.h"
#include "shared/SettingsNotSaved.h"

namespace mavora {
namespace {

constexpr const char* kHistorySection = "Mov_Flag_INE";
constexpr uint32_t kErrorNotMovie = 26;
// Typing is limited; INE_F holds 64 characters, and a stored text of any
// length is shown and given back whole.
constexpr int kOtherTextTyped = 32;

QCheckBox* MakeBox(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    box->setFont(SansSerifFont(11));
    box->setGeometry(x, y, w, 17);
    return box;
}

// Places a row of check boxes between left and right, each as wide as its
// caption needs and the room left over spread evenly between them. The
// system sans-serif is wider than the font the dialog was drawn for: with
// the drawn widths "Komédia" ran into the box of "Koncert".
void SpreadRow(const std::vector<QCheckBox*>& boxes, int left, int right) {
    const auto captionsWidth = [&] {
        int width = 0;
        for (const QCheckBox* box : boxes) width += box->sizeHint().width();
        return width;
    };
    int needed = captionsWidth();
    // Too wide for the row even without gaps: a pixel smaller face.
    if (needed > right - left) {
        for (QCheckBox* box : boxes) box->setFont(SansSerifFont(10));
        needed = captionsWidth();
    }
    const int gaps = static_cast<int>(boxes.size()) - 1;
    const int spare = std::max(0, right - left - needed);
    int x = left;
    for (int i = 0; i <= gaps; ++i) {
        QCheckBox* box = boxes[size_t(i)];
        box->setGeometry(x, box->y(), box->sizeHint().width(), box->height());
        x += box->width() + (gaps > 0 ? spare / gaps + (i < spare % gaps ? 1 : 0) : 0);
    }
}

}  // namespace

TMovFlagF::TMovFlagF(QWidget* parent) : QDialog(parent) {
    setObjectName("MovFlagF");
    setWindowTitle(QString::fromUtf8("Výber príznakov"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(395, 109);
    setFont(SansSerifFont(11));

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(0, 0, 395, 57);
    // First row left to right, then the second row.
    CheckBox2 = MakeBox(Panel1, "CheckBox2", "Horor", 8, 8, 56);
    CheckBox3 = MakeBox(Panel1, "CheckBox3", "Sex, porno", 66, 8, 80);
    CheckBox4 = MakeBox(Panel1, "CheckBox4", "Akcia", 148, 8, 56);
    CheckBox5 = MakeBox(Panel1, "CheckBox5", "Komédia", 206, 8, 66);
    CheckBox6 = MakeBox(Panel1, "CheckBox6", "Koncert", 274, 8, 62);
    CheckBox1 = MakeBox(Panel1, "CheckBox1", "Sci-Fi", 338, 8, 54);
    CheckBox8 = MakeBox(Panel1, "CheckBox8", "Rozpávka", 8, 32, 80);
    CheckBox7 = MakeBox(Panel1, "CheckBox7", "Iné:", 98, 32, 44);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    TypingLimit::Install(ComboBox1, kOtherTextTyped);
    ComboBox1->setGeometry(146, 29, 241, 21);
    SpreadRow({CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox1}, 8, 387);

    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn1->setGeometry(232, 72, 75, 25);
    BitBtn2 = new QPushButton(this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(312, 72, 75, 25);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // The system sans-serif is wider than the font this box was drawn for:
    // a slightly smaller face and the room down to the bottom edge keep the
    // two-line confirmation text whole.
    Label1->setFont(SansSerifFont(10));
    Label1->setGeometry(4, 58, 224, 50);

    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8})
        connect(box, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });

    m_history = ProgramSettings().ReadCountedList(kHistorySection, 0, "");
    for (const auto& item : m_history) ComboBox1->addItem(ToQString(item));
    ComboBox1->setEditText(QString());
    CheckBox2Click();
}

TMovFlagF::~TMovFlagF() {
    try {
        ProgramSettings().WriteCountedList(kHistorySection, 0, m_history);
    } catch (const std::exception& e) {
        // A destructor cannot let the failure travel to the general handler,
        // so it shows the same box itself.
        ReportSettingsNotSaved(0, e, QStringLiteral("história iných žánrov filmov"));
    }
}

void TMovFlagF::SetCatalogue(const ResultSet* query, const SchemaFlags* flags) {
    m_query = query;
    m_flags = flags;
}

QCheckBox* TMovFlagF::BoxOf(Genre genre) const {
    switch (genre) {
    case Genre::Horror: return CheckBox2;
    case Genre::Sex: return CheckBox3;
    case Genre::Action: return CheckBox4;
    case Genre::Comedy: return CheckBox5;
    case Genre::Concert: return CheckBox6;
    case Genre::Other: return CheckBox7;
    case Genre::FairyTale: return CheckBox8;
    case Genre::SciFi: return CheckBox1;
    }
    return CheckBox1;
}

MovieGenres TMovFlagF::Genres() const {
    MovieGenres genres;
    for (int i = 0; i < kGenreCount; ++i) genres.set[size_t(i)] = BoxOf(static_cast<Genre>(i))->isChecked();
    return genres;
}

std::string TMovFlagF::CurrentIneF() const {
    if (!m_query || !m_query->IsOpen() || m_query->Position() == 0) return {};
    return m_query->GetText(kINE_F);
}

std::string TMovFlagF::BuildFlagString() {
    const std::string other = FromQString(ComboBox1->currentText());
    const MovieGenres genres = Genres();
    const std::string result = mavora::BuildFlagString(genres, other, HasOtherFlag());
    if (HasOtherFlag() && genres[Genre::Other] && AddToFlagHistory(m_history, other))
        ComboBox1->addItem(ToQString(other));
    return result;
}

std::string TMovFlagF::FlagText(std::string_view movFlag) const {
    const bool needsIneF = HasOtherFlag() && ParseFlagString(movFlag)[Genre::Other];
    return mavora::FlagText(movFlag, needsIneF ? CurrentIneF() : std::string(), HasOtherFlag());
}

void TMovFlagF::LoadFlagString(std::string_view movFlag) {
    const MovieGenres genres = ParseFlagString(movFlag);
    for (int i = 0; i < kGenreCount; ++i) BoxOf(static_cast<Genre>(i))->setChecked(genres.set[size_t(i)]);
    if (HasOtherFlag()) ComboBox1->setEditText(ToQString(CurrentIneF()));
    if (movFlag == kNotMovieMarker) ReportError(kErrorNotMovie);
    CheckBox2Click();
}

int TMovFlagF::Execute(const QString& message, const QString& confirmCaption, const QString& cancelCaption,
                       bool confirmEnabled, bool cancelEnabled) {
    // A carriage return breaks the line, as in the message boxes.
    Label1->setText(QString(message).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    BitBtn1->setText(confirmCaption);
    BitBtn2->setText(cancelCaption);
    BitBtn1->setEnabled(confirmEnabled);
    BitBtn2->setEnabled(cancelEnabled);
    return exec() == 1 ? 1 : 2;
}

void TMovFlagF::CheckBox2Click() {
    BitBtn1->setEnabled(Genres().Any());
    ComboBox1->setVisible(CheckBox7->isChecked());
}

void TMovFlagF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CheckBox2Click();
}

void TMovFlagF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) CheckBox2Click();
}

}  // namespace mavora

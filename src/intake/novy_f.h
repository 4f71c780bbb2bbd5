#pragma once
// TNovyF: the new-disc dialog. The user picks an area (a mounted volume, the
// home folder or "/") or a folder, types a name and a note, and the scan
// turns the tree into one catalogue record (intake/DiscIntake.h).
//
// Use: create once, hand it the catalogue with SetCatalogue (the data
// module's Query1 and the schema flags of the open catalogue, both owned by
// the creator and outliving the dialog) and the program's movie-flags dialog
// with SetMovieFlagsDialog, then show it with exec() for each "&Nový...".
// Closing only hides it, so name, note and area stay filled in. Call
// RefreshAreas() when the mount table changes.
//
// When filling the new record fails, the filled record is left pending in
// the result set; the caller posts it when exec() returns. When the post
// itself fails, the record is dropped and the failure reported once.
//
// While a walk runs (Start or Manuálne), the collector it fills is the
// dialog's only one: Start and Manuálne are disabled, Esc and the close box
// leave the dialog as it is, and exec() does not open it again (the main
// window's Ctrl+N) until the walk has ended. Storno stops the walk early: the
// entries found until then are offered with the usual question.
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "catalogue/ResultSet.h"
#include "intake/DiscIntake.h"
#include "intake/Volumes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mavora {

class PieGauge;
class SearchAnimation;
class TMovFlagF;

class TNovyF : public QDialog, private ScanStepHook, private IntakeChoices {
    Q_OBJECT
public:
    explicit TNovyF(QWidget* parent = nullptr);
    ~TNovyF() override;

    void SetCatalogue(ResultSet* query, const SchemaFlags* flags);
    // Refused (Rejected at once) while a walk runs.
    int exec() override;
    void reject() override;
    bool WalkRunning() const { return m_walkRunning; }
    bool StopRequested() const { return m_stopRequested; }
    // Not owned; without one the dialog makes its own.
    void SetMovieFlagsDialog(TMovFlagF* dialog);
    // Seams for tests: where the areas come from, and today's date.
    void SetAreaSource(std::function<std::vector<Volume>()> source);
    void SetToday(std::function<dbase::DbfDate()> today);

    // Reads the areas anew, keeping the chosen one when it is still there.
    void RefreshAreas();

    QLabel* Label1;
    QComboBox* ShellComboBox1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QCheckBox* CheckBox1;
    QLabel* Label3;
    QLineEdit* Edit2;
    QLabel* Label4;
    PieGauge* Gauge1;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    SearchAnimation* Animate1;

    void ShellComboBox1Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void CheckBox1Click();

    // Scans path (UTF-8) and offers the result for storing.
    void ScanArea(const std::string& path);
    // With memo (the file list as memo text), scanList is not used and the
    // memo is moved into the record.
    bool AddScannedDisc(int64_t entryCount, const std::vector<std::string>& scanList, bool music,
                        std::string* memo = nullptr);
    static bool RecognizeMovieDisc(const std::vector<std::string>& scanList);

    const ScanCollector& ScanState() const { return m_collector; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EntryReported(const TFileInformations& info, int64_t entryCounter) override;
    bool ConfirmStore() override;
    std::optional<std::string> ConfirmMovieFlags() override;
    void SetControlsEnabled(bool enabled);
    void BeginWalk();
    void EndWalk();
    void SetEdit1Text(const QString& text);
    void Edit1Edited(const QString& text);
    TMovFlagF* MovieFlags();

    ResultSet* m_query = nullptr;
    const SchemaFlags* m_flags = nullptr;
    TMovFlagF* m_movFlag = nullptr;
    TMovFlagF* m_ownMovFlag = nullptr;
    std::function<std::vector<Volume>()> m_areaSource;
    std::function<dbase::DbfDate()> m_today;
    ScanCollector m_collector;
    QElapsedTimer m_sinceUpdate;
    bool m_upperCaseEntry = true;  // follows CheckBox1 at each click
    bool m_walkRunning = false;
    bool m_stopRequested = false;  // Storno during a walk
    std::string m_lastFolder;      // folder of the entry reported last
    bool m_startEnabledBeforeWalk = true;
    bool m_manualEnabledBeforeWalk = true;
    bool m_stornoEnabledBeforeWalk = true;
    QString m_edit1Before;  // Edit1 before the last edit, to find typed characters
};

}  // namespace mavora

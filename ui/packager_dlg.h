// The program's one window: the author fills in a build request and presses Build. The build runs
// on a thread of its own while the window shows its progress and offers Cancel.
#pragma once

#include <QButtonGroup>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

#include "ui/build_runner.h"
#include "ui/package_builder.h"
#include "ui_packager_dlg.h"

namespace vk {

class CDialogPrompts;
class CDialogSettings;

class CPackagerDlg : public QDialog
{
    Q_OBJECT

public:
    // `prompts`, `builder` and `settings` must outlive the dialog. The folders are loaded from the
    // settings here and saved to them when the dialog is destroyed, whatever they hold.
    CPackagerDlg(CDialogPrompts &prompts, CPackageBuilder &builder, CDialogSettings &settings,
                 QWidget *parent = nullptr);
    // Cancels a running build and waits for it to end before anything is torn down.
    ~CPackagerDlg() override;

    // The values as last pulled from (or pushed into) the controls.
    [[nodiscard]] const PackagerValues &Values() const { return m_Values; }
    // The moment the dialog opened, to whole seconds; the date picker keeps its time of day.
    [[nodiscard]] QDateTime OpenedAt() const { return m_OpenedAt; }
    [[nodiscard]] QString AuthorIdentifier() const { return m_AuthorIdentifier; }

    // The Build command: pull, validate, then start the build and return; the outcome is shown
    // when it ends. Nothing happens while a build runs.
    void Build();
    [[nodiscard]] bool IsBuilding() const { return m_Runner.IsRunning(); }
    // Asks the running build to stop; the dialog stays open.
    void CancelBuild();

public slots:
    // Exit and the close box. While a build runs, it is cancelled and the dialog closes once it
    // has stopped.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void PlaceControls();
    void PullValues();
    void PushValues();
    void OnExpiresClicked();
    void OnPasswordProtectedClicked();
    void OnTokenProtectedClicked();
    void BrowseForFolder(QString PackagerValues::*folder, const QString &title);
    // Disables every control that starts or changes a build and shows the progress, or puts back
    // the controls as they were.
    void EnterBuildingState();
    void LeaveBuildingState();
    void OnBuildProgress(const BuildFigures &figures);
    void OnBuildFinished(const BuildOutcome &outcome);
    void ReportOutcome(const BuildOutcome &outcome);
    // The calendar drops down with its right edge under the picker's right edge.
    void AlignCalendarPopup();

    Ui::CPackagerDlg m_Ui;
    CDialogPrompts &m_Prompts;
    CPackageBuilder &m_Builder;
    CDialogSettings &m_Settings;
    PackagerValues m_Values;
    QButtonGroup m_ProtectionGroup;
    QDateTime m_OpenedAt;
    QString m_AuthorIdentifier;

    CBuildRunner m_Runner;
    QElapsedTimer m_BuildClock;
    // The controls disabled for a build, each with whether it was enabled before.
    std::vector<std::pair<QWidget *, bool>> m_LockedControls;
    QPointer<QWidget> m_FocusBeforeBuild;
    // The dialog was asked to close while a build ran: it closes when the build has stopped.
    bool m_CloseWhenBuilt = false;
    // Hides the note that a cancelled build left nothing.
    QTimer m_NoteTimer;
};

} // namespace vk

#include "ui/packager_dlg.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "ui/build_progress_text.h"
#include "ui/dialog_prompts.h"
#include "ui/dialog_settings.h"
#include "ui/dialog_strings.h"
#include "ui/dialog_units.h"
#include "ui/folder_completer.h"
#include "ui/packager_look.h"

namespace vk {

namespace {

// How long the note that a cancelled build left nothing stays.
constexpr int kCancelledNoteMs = 5000;

// Pushing a value leaves a field alone when it already shows that text: the undoable fields would
// otherwise record a step for every push.
void PushText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

void PushText(CEditEx *field, const QString &text)
{
    if (field->text() != text)
        field->SetWindowText(text);
}

// The first local folder among dropped items, or nothing: files and remote items are no source.
std::optional<QString> DroppedFolder(const QMimeData *data)
{
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
            return QDir::toNativeSeparators(QDir::cleanPath(url.toLocalFile()));
    }
    return std::nullopt;
}

} // namespace

CPackagerDlg::CPackagerDlg(CDialogPrompts &prompts, CPackageBuilder &builder,
                           CDialogSettings &settings, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_Prompts(prompts),
      m_Builder(builder),
      m_Settings(settings),
      m_AuthorIdentifier(settings.AuthorIdentifier()),
      m_Runner(builder)
{
    m_Ui.setupUi(this);
    m_ProtectionGroup.addButton(m_Ui.passwordProtected, 0);
    m_ProtectionGroup.addButton(m_Ui.tokenProtected, 1);

    setFont(TemplateFont());
    PlaceControls();
    ApplyWindowLook(m_Ui, this);

    m_OpenedAt = QDateTime::currentDateTime();
    m_OpenedAt.setTime(QTime(m_OpenedAt.time().hour(), m_OpenedAt.time().minute(),
                             m_OpenedAt.time().second()));
    m_Ui.expiryDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_Ui.expiryDate->setDateTime(m_OpenedAt);
    m_Ui.expiryDate->installEventFilter(this);
    m_Ui.expiryDate->calendarWidget()->window()->installEventFilter(this);

    ApplyControlFont(m_Ui);

    m_Settings.LoadFolders(m_Values.SourceFolder, m_Values.OutputFolder);
    PushValues();

    AttachFolderCompleter(m_Ui.sourceFolder);
    AttachFolderCompleter(m_Ui.outputFolder);
    // A folder dropped anywhere on the window, the fields included, becomes the source folder;
    // the fields would otherwise take the drop as text.
    setAcceptDrops(true);
    for (QLineEdit *field : findChildren<QLineEdit *>())
        field->setAcceptDrops(false);

    m_Ui.cancelButton->setText(strings::kCancel);
    m_Ui.progressBar->setRange(0, 100);
    m_NoteTimer.setSingleShot(true);
    m_NoteTimer.setInterval(kCancelledNoteMs);
    connect(&m_NoteTimer, &QTimer::timeout, m_Ui.progressText, &QWidget::hide);
    connect(&m_Runner, &CBuildRunner::Progressed, this, &CPackagerDlg::OnBuildProgress);
    connect(&m_Runner, &CBuildRunner::Finished, this, &CPackagerDlg::OnBuildFinished);
    connect(m_Ui.cancelButton, &QPushButton::clicked, this, &CPackagerDlg::CancelBuild);

    connect(m_Ui.browseSource, &QPushButton::clicked, this, [this] {
        BrowseForFolder(&PackagerValues::SourceFolder, strings::kSelectSourceFolder);
    });
    connect(m_Ui.browseOutput, &QPushButton::clicked, this, [this] {
        BrowseForFolder(&PackagerValues::OutputFolder, strings::kEnterOutputFolder);
    });
    connect(m_Ui.expires, &QCheckBox::clicked, this, &CPackagerDlg::OnExpiresClicked);
    connect(m_Ui.passwordProtected, &QRadioButton::clicked, this,
            &CPackagerDlg::OnPasswordProtectedClicked);
    connect(m_Ui.tokenProtected, &QRadioButton::clicked, this,
            &CPackagerDlg::OnTokenProtectedClicked);
    connect(m_Ui.buildButton, &QPushButton::clicked, this, &CPackagerDlg::Build);
    connect(m_Ui.exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

CPackagerDlg::~CPackagerDlg()
{
    // The builder's thread must not outlive what it reports to.
    m_Runner.CancelAndWait();
    PullValues();
    m_Settings.SaveFolders(m_Values.SourceFolder, m_Values.OutputFolder);
}

bool CPackagerDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == m_Ui.expiryDate->calendarWidget()->window())
        AlignCalendarPopup();

    // Tab leaves the date picker as it leaves every other control; the picker's own habit of
    // stepping through day, month and year would make it a trap in the tab order.
    if (watched == m_Ui.expiryDate && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CPackagerDlg::keyPressEvent(QKeyEvent *event)
{
    // During a build Escape cancels it and the window stays: the author sees that nothing was
    // built. Otherwise it closes the window, as ever.
    if (IsBuilding() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelBuild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CPackagerDlg::reject()
{
    if (IsBuilding()) {
        m_CloseWhenBuilt = true;
        CancelBuild();
        return;
    }
    QDialog::reject();
}

void CPackagerDlg::dragEnterEvent(QDragEnterEvent *event)
{
    if (!IsBuilding() && DroppedFolder(event->mimeData()))
        event->acceptProposedAction();
}

void CPackagerDlg::dropEvent(QDropEvent *event)
{
    const std::optional<QString> folder = DroppedFolder(event->mimeData());
    if (IsBuilding() || !folder)
        return;
    PullValues();
    m_Values.SourceFolder = *folder;
    PushValues();
    event->acceptProposedAction();
}

void CPackagerDlg::AlignCalendarPopup()
{
    QWidget *popup = m_Ui.expiryDate->calendarWidget()->window();
    const QPoint below = m_Ui.expiryDate->mapToGlobal(QPoint(m_Ui.expiryDate->width(), 0));
    int x = below.x() - popup->width();
    // Kept on the screen, as a drop-down near the screen's edge is.
    if (const QScreen *screen = m_Ui.expiryDate->screen())
        x = std::max(x, screen->availableGeometry().left());
    popup->move(x, popup->y());
}

void CPackagerDlg::PlaceControls()
{
    struct Placement
    {
        QWidget *control;
        int x, y, width, height;
    };
    const Placement placements[] = {
            {m_Ui.banner, 0, 0, 415, 60},
            {m_Ui.panel, 7, 67, 391, 165},
            {m_Ui.sourceLabel, 13, 76, 65, 14},
            {m_Ui.sourceFolder, 79, 76, 283, 14},
            {m_Ui.browseSource, 369, 76, 22, 14},
            {m_Ui.viewerPassword, 129, 161, 120, 14},
            {m_Ui.expires, 16, 132, 110, 14},
            {m_Ui.expiryDate, 135, 132, 180, 15},
            {m_Ui.buildButton, 317, 240, 60, 15},
            {m_Ui.exitButton, 252, 240, 60, 15},
            {m_Ui.outputLabel, 14, 103, 65, 14},
            {m_Ui.outputFolder, 79, 103, 282, 14},
            {m_Ui.browseOutput, 369, 103, 22, 14},
            {m_Ui.passwordNote, 253, 161, 115, 14},
            {m_Ui.archiveName, 170, 212, 192, 14},
            {m_Ui.archiveNameLabel, 18, 212, 149, 14},
            {m_Ui.passwordProtected, 15, 163, 103, 10},
            {m_Ui.tokenProtected, 15, 189, 374, 10},
            // Shown only while a build runs: the bar and its line left of Exit, Cancel in
            // place of Build.
            {m_Ui.progressBar, 7, 236, 238, 10},
            {m_Ui.progressText, 7, 248, 238, 12},
            {m_Ui.cancelButton, 317, 240, 60, 15},
    };
    const DialogUnits units(font());
    for (const Placement &p : placements)
        p.control->setGeometry(units.ToPixels(p.x, p.y, p.width, p.height));
    setFixedSize(units.ToPixelsX(404), units.ToPixelsY(263));
}

void CPackagerDlg::PullValues()
{
    m_Values.SourceFolder = m_Ui.sourceFolder->text();
    m_Values.OutputFolder = m_Ui.outputFolder->text();
    m_Values.ViewerPassword = m_Ui.viewerPassword->text();
    m_Values.ArchiveName = m_Ui.archiveName->text();
    m_Values.Expires = m_Ui.expires->isChecked() ? 1 : 0;
    m_Values.Protection = m_ProtectionGroup.checkedId();
}

void CPackagerDlg::PushValues()
{
    PushText(m_Ui.sourceFolder, m_Values.SourceFolder);
    PushText(m_Ui.outputFolder, m_Values.OutputFolder);
    PushText(m_Ui.viewerPassword, m_Values.ViewerPassword);
    PushText(m_Ui.archiveName, m_Values.ArchiveName);
    m_Ui.expires->setChecked(m_Values.Expires != 0);
    if (QAbstractButton *selected = m_ProtectionGroup.button(m_Values.Protection))
        selected->setChecked(true);
}

void CPackagerDlg::OnExpiresClicked()
{
    PullValues();
    m_Ui.expiryDate->setEnabled(m_Values.Expires != 0);
}

void CPackagerDlg::OnPasswordProtectedClicked()
{
    m_Ui.viewerPassword->setEnabled(true);
    m_Ui.archiveName->SetProtectedEnd(-1);
    m_Ui.archiveName->SetWindowText(QString());
}

void CPackagerDlg::OnTokenProtectedClicked()
{
    // The password field keeps its text; a token package never stores it.
    m_Ui.viewerPassword->setEnabled(false);
    // The identifier's length is the index of the underscore: identifier and underscore stay put.
    m_Ui.archiveName->SetProtectedEnd(static_cast<int>(m_AuthorIdentifier.size()));
    m_Ui.archiveName->SetWindowText(m_AuthorIdentifier + QLatin1Char('_'));
}

void CPackagerDlg::BrowseForFolder(QString PackagerValues::*folder, const QString &title)
{
    PullValues();
    const std::optional<QString> chosen = m_Prompts.ChooseFolder(this, title, m_Values.*folder);
    if (!chosen)
        return;
    if (!chosen->isEmpty())
        m_Values.*folder = QDir::toNativeSeparators(*chosen);
    PushValues();
}

void CPackagerDlg::Build()
{
    if (IsBuilding())
        return;
    PullValues();
    if (const QString problem = m_Builder.Validate(m_Values); !problem.isEmpty()) {
        m_Prompts.Warn(this, problem);
        return;
    }
    // The picker holds the chosen day and the time of day at which the dialog opened.
    const QDateTime expiry = m_Values.Expires != 0 ? m_Ui.expiryDate->dateTime() : QDateTime();

    EnterBuildingState();
    m_Runner.Start(m_Values, expiry);
}

void CPackagerDlg::CancelBuild()
{
    if (!IsBuilding())
        return;
    m_Runner.Cancel();
    m_Ui.cancelButton->setEnabled(false);
    m_Ui.progressText->setText(strings::kCancelling);
}

void CPackagerDlg::EnterBuildingState()
{
    m_NoteTimer.stop();
    m_FocusBeforeBuild = QApplication::focusWidget();
    QWidget *const inputs[] = {m_Ui.sourceFolder, m_Ui.browseSource,      m_Ui.outputFolder,
                               m_Ui.browseOutput, m_Ui.viewerPassword,    m_Ui.expires,
                               m_Ui.expiryDate,   m_Ui.passwordProtected, m_Ui.tokenProtected,
                               m_Ui.archiveName,  m_Ui.buildButton};
    m_LockedControls.clear();
    for (QWidget *input : inputs) {
        m_LockedControls.emplace_back(input, input->isEnabled());
        input->setEnabled(false);
    }
    m_Ui.buildButton->hide();
    m_Ui.cancelButton->setEnabled(true);
    m_Ui.cancelButton->show();
    m_Ui.cancelButton->setFocus();
    m_Ui.progressBar->setValue(0);
    m_Ui.progressBar->show();
    m_Ui.progressText->setText(strings::kCounting);
    m_Ui.progressText->show();
    setCursor(Qt::BusyCursor);
    m_BuildClock.start();
}

void CPackagerDlg::LeaveBuildingState()
{
    unsetCursor();
    m_Ui.progressBar->hide();
    m_Ui.progressText->hide();
    m_Ui.cancelButton->hide();
    m_Ui.buildButton->show();
    for (const auto &[input, wasEnabled] : m_LockedControls)
        input->setEnabled(wasEnabled);
    m_LockedControls.clear();
    // One read of the guarded pointer: the widget it names is checked and used as the same one.
    QWidget *focus = m_FocusBeforeBuild.data();
    if (focus && focus->isEnabled() && focus->isVisible())
        focus->setFocus();
    else
        m_Ui.buildButton->setFocus();
}

void CPackagerDlg::OnBuildProgress(const BuildFigures &figures)
{
    m_Ui.progressBar->setValue(ProgressPercent(figures));
    if (!m_Runner.CancelRequested())
        m_Ui.progressText->setText(ProgressText(figures, m_BuildClock.elapsed()));
}

void CPackagerDlg::OnBuildFinished(const BuildOutcome &outcome)
{
    LeaveBuildingState();
    if (m_CloseWhenBuilt) {
        m_CloseWhenBuilt = false;
        QDialog::reject();
        return;
    }
    ReportOutcome(outcome);
}

void CPackagerDlg::ReportOutcome(const BuildOutcome &outcome)
{
    if (outcome.Cancelled) {
        // No box to dismiss: the author asked for the stop and only needs to see it took.
        m_Ui.progressText->setText(strings::kCancelled);
        m_Ui.progressText->show();
        m_NoteTimer.start();
    } else if (!outcome.Succeeded) {
        m_Prompts.Warn(this, outcome.Reason.isEmpty() ? strings::kCouldNotBuild : outcome.Reason);
    } else if (!outcome.Reason.isEmpty()) {
        m_Prompts.Warn(this, strings::kComplete + QStringLiteral("\n\n") + outcome.Reason);
    } else {
        m_Prompts.Inform(this, strings::kComplete);
    }
}

} // namespace vk

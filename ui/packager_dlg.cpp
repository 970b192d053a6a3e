#include "ui/packager_dlg.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>

#include "app/author_identifier.h"
#include "app/settings_file.h"
#include "ui/dialog_prompts.h"
#include "ui/dialog_strings.h"
#include "ui/dialog_units.h"
#include "ui/packager_look.h"

namespace vk {

namespace {

// Shows the wait cursor for as long as it lives, also when the build throws.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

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

} // namespace

CPackagerDlg::CPackagerDlg(CDialogPrompts &prompts, CPackageBuilder &builder, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_Prompts(prompts),
      m_Builder(builder),
      m_AuthorIdentifier(LoadAuthorIdentifier())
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

    ApplyControlFont(m_Ui);

    LoadFolders(m_Values.SourceFolder, m_Values.OutputFolder);
    PushValues();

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
    PullValues();
    SaveFolders(m_Values.SourceFolder, m_Values.OutputFolder);
}

bool CPackagerDlg::eventFilter(QObject *watched, QEvent *event)
{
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
    PullValues();
    if (const QString problem = m_Builder.Validate(m_Values); !problem.isEmpty()) {
        m_Prompts.Warn(this, problem);
        return;
    }
    // The picker holds the chosen day and the time of day at which the dialog opened.
    const QDateTime expiry = m_Values.Expires != 0 ? m_Ui.expiryDate->dateTime() : QDateTime();

    BuildOutcome outcome;
    {
        const WaitCursor wait;
        outcome = m_Builder.Build(m_Values, expiry);
    }
    if (!outcome.Succeeded) {
        m_Prompts.Warn(this,
                       outcome.Reason.isEmpty() ? QStringLiteral("The package could not be built.")
                                                : outcome.Reason);
    } else if (!outcome.Reason.isEmpty()) {
        m_Prompts.Warn(this, strings::kComplete + QStringLiteral("\n\n") + outcome.Reason);
    } else {
        m_Prompts.Inform(this, strings::kComplete);
    }
}

} // namespace vk

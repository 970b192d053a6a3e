// The program's one window: the author fills in a build request and presses Build.
#pragma once

#include <QButtonGroup>
#include <QDateTime>
#include <QDialog>

#include "ui/package_builder.h"
#include "ui_packager_dlg.h"

namespace vk {

class CDialogPrompts;

class CPackagerDlg : public QDialog
{
    Q_OBJECT

public:
    // `prompts` and `builder` must outlive the dialog. The folders are loaded from the settings
    // file here and saved to it when the dialog is destroyed, whatever they hold.
    CPackagerDlg(CDialogPrompts &prompts, CPackageBuilder &builder, QWidget *parent = nullptr);
    ~CPackagerDlg() override;

    // The values as last pulled from (or pushed into) the controls.
    [[nodiscard]] const PackagerValues &Values() const { return m_Values; }
    // The moment the dialog opened, to whole seconds; the date picker keeps its time of day.
    [[nodiscard]] QDateTime OpenedAt() const { return m_OpenedAt; }
    [[nodiscard]] QString AuthorIdentifier() const { return m_AuthorIdentifier; }

    // The Build command: pull, validate, build, report.
    void Build();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PlaceControls();
    void PullValues();
    void PushValues();
    void OnExpiresClicked();
    void OnPasswordProtectedClicked();
    void OnTokenProtectedClicked();
    void BrowseForFolder(QString PackagerValues::*folder, const QString &title);

    Ui::CPackagerDlg m_Ui;
    CDialogPrompts &m_Prompts;
    CPackageBuilder &m_Builder;
    PackagerValues m_Values;
    QButtonGroup m_ProtectionGroup;
    QDateTime m_OpenedAt;
    QString m_AuthorIdentifier;
};

} // namespace vk

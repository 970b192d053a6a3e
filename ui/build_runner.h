// Runs one build at a time on a thread of its own, so that the window keeps painting and taking
// its Cancel, and brings the build's figures and outcome back to the window's thread as signals.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

#include "ui/package_builder.h"

namespace vk {

inline const QString kBuildThreadName = QStringLiteral("vk-build");

class CBuildRunner : public QObject
{
    Q_OBJECT

public:
    // `builder` must outlive the runner.
    explicit CBuildRunner(CPackageBuilder &builder, QObject *parent = nullptr);
    // Cancels a running build and waits for its thread: the builder is never left running on its
    // own. Emits nothing.
    ~CBuildRunner() override;

    // Starts building `values` on a new thread; false, doing nothing, while a build runs.
    bool Start(const PackagerValues &values, const QDateTime &expiry);
    // From Start until just before Finished is emitted.
    [[nodiscard]] bool IsRunning() const { return m_Thread != nullptr; }
    // Asks the running build to stop; nothing when none runs.
    void Cancel();
    [[nodiscard]] bool CancelRequested() const { return m_Control && m_Control->CancelRequested(); }
    // Cancels a running build and waits until its thread has ended, without emitting Finished.
    void CancelAndWait();

signals:
    // The latest figures. Reports that come faster than the window takes them are merged: only
    // the newest is delivered.
    void Progressed(const vk::BuildFigures &figures);
    // The build's thread has ended; the runner is idle again.
    void Finished(const vk::BuildOutcome &outcome);

private:
    // On the build's thread.
    void Run(PackagerValues values, QDateTime expiry);
    void Post(const BuildFigures &figures);
    // On the window's thread.
    void DeliverFigures();
    void OnThreadFinished();

    CPackageBuilder &m_Builder;
    std::unique_ptr<CBuildControl> m_Control;
    std::unique_ptr<QThread> m_Thread;
    // Written by the build's thread, read once it has ended.
    BuildOutcome m_Outcome;

    std::mutex m_FiguresMutex;
    BuildFigures m_LatestFigures;
    // True while a delivery is queued to the window's thread and has not run yet.
    std::atomic<bool> m_FiguresQueued{false};
};

} // namespace vk

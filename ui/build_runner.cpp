#include "ui/build_runner.h"

#include <exception>

#include "ui/dialog_strings.h"

namespace vk {

CBuildRunner::CBuildRunner(CPackageBuilder &builder, QObject *parent)
    : QObject(parent), m_Builder(builder)
{
}

CBuildRunner::~CBuildRunner()
{
    CancelAndWait();
}

bool CBuildRunner::Start(const PackagerValues &values, const QDateTime &expiry)
{
    if (IsRunning())
        return false;
    m_Outcome = BuildOutcome();
    m_FiguresQueued = false;
    m_Control =
            std::make_unique<CBuildControl>([this](const BuildFigures &figures) { Post(figures); });
    m_Thread.reset(QThread::create([this, values, expiry] { Run(values, expiry); }));
    // The operating system's name of the thread too: tools and the smoke test look for it.
    m_Thread->setObjectName(kBuildThreadName);
    // The thread object lives on this thread, so its finished() arrives here as a queued call.
    connect(m_Thread.get(), &QThread::finished, this, &CBuildRunner::OnThreadFinished);
    m_Thread->start();
    return true;
}

void CBuildRunner::Cancel()
{
    if (m_Control)
        m_Control->RequestCancel();
}

void CBuildRunner::CancelAndWait()
{
    if (!m_Thread)
        return;
    m_Control->RequestCancel();
    disconnect(m_Thread.get(), nullptr, this, nullptr);
    m_Thread->wait();
    m_Thread.reset();
    m_Control.reset();
}

void CBuildRunner::Run(PackagerValues values, QDateTime expiry)
{
    // Nothing may escape a thread: an exception would end the program. Running out of memory
    // while building is a failed build.
    try {
        m_Outcome = m_Builder.Build(values, expiry, *m_Control);
    } catch (const std::exception &error) {
        m_Outcome = {false, false,
                     strings::kNotBuilt + QString::fromLocal8Bit(error.what()) + u'.'};
    }
}

void CBuildRunner::Post(const BuildFigures &figures)
{
    {
        const std::lock_guard lock(m_FiguresMutex);
        m_LatestFigures = figures;
    }
    if (!m_FiguresQueued.exchange(true))
        QMetaObject::invokeMethod(this, &CBuildRunner::DeliverFigures, Qt::QueuedConnection);
}

void CBuildRunner::DeliverFigures()
{
    m_FiguresQueued = false;
    BuildFigures figures;
    {
        const std::lock_guard lock(m_FiguresMutex);
        figures = m_LatestFigures;
    }
    // Figures queued just before the thread ended can arrive after a build that was waited for.
    if (IsRunning())
        emit Progressed(figures);
}

void CBuildRunner::OnThreadFinished()
{
    m_Thread->wait();
    m_Thread.reset();
    m_Control.reset();
    emit Finished(m_Outcome);
}

} // namespace vk

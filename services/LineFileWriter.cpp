#include "services/LineFileWriter.h"

#include "engine/platform/PlatformInfo.h"
#include "services/LineFile.h"

#include <algorithm>
#include <cstdlib>
#include <pthread.h>
#include <utility>

LineFileWriter& LineFileWriter::Instance() {
    // Never destroyed: files that are static objects of their own write through it to the end.
    static LineFileWriter* writer = new LineFileWriter;
    return *writer;
}

LineFileWriter::LineFileWriter() : m_synchronous(!PlatformInfo::HasThreads()) {}

void LineFileWriter::Add(LineFile& file) {
    // `state` is held.
    file.m_listed = true;
    m_files.push_back(&file);
    if (m_thread || m_synchronous) return;
    static bool hooked = false;
    if (!std::exchange(hooked, true)) {
        pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild);
        // After the files that are static objects were made, so before they are destroyed.
        std::atexit([] { Instance().Stop(); });
    }
    m_thread = new std::thread([this] { Run(); });
}

void LineFileWriter::Remove(LineFile& file) {
    std::lock_guard lock(state);
    std::erase(m_files, &file);
    file.m_listed = false;
}

void LineFileWriter::Hurry() {
    {
        std::lock_guard lock(state);
        m_hurry = true;
    }
    m_wake.notify_one();
}

void LineFileWriter::FlushAll() {
    std::lock_guard lock(writing);
    WriteWaiting();
}

void LineFileWriter::Stop() {
    {
        std::lock_guard lock(state);
        m_synchronous = true;
        m_stopping = true;
    }
    if (m_thread) {
        m_wake.notify_one();
        m_thread->join();
        delete m_thread;
        m_thread = nullptr;
    }
    FlushAll();
}

void LineFileWriter::WriteWaiting() {
    std::vector<LineFile*> files;
    {
        std::lock_guard lock(state);
        files = m_files;
    }
    // The list cannot lose a file meanwhile: a file leaves it under `writing`, which is held.
    for (LineFile* file : files)
        file->WriteWaiting();
}

void LineFileWriter::Run() {
    std::unique_lock lock(state);
    while (!m_stopping) {
        m_wake.wait_for(lock, kInterval, [this] { return m_stopping || m_hurry; });
        m_hurry = false;
        lock.unlock();
        FlushAll();
        lock.lock();
    }
}

void LineFileWriter::BeforeFork() {
    // No lock may be held by the thread, which the copy will not have, when the process forks.
    LineFileWriter& w = Instance();
    w.writing.lock();
    w.state.lock();
}

void LineFileWriter::AfterForkInParent() {
    LineFileWriter& w = Instance();
    w.state.unlock();
    w.writing.unlock();
}

void LineFileWriter::AfterForkInChild() {
    LineFileWriter& w = Instance();
    // The parent writes the lines that were waiting; the copy writes only its own, as they come.
    for (LineFile* file : w.m_files)
        file->m_waiting.clear();
    w.m_synchronous = true;
    w.m_thread = nullptr;
    w.state.unlock();
    w.writing.unlock();
}

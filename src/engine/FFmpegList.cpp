/*
 * Holds a task's per-slot probers and option-record copies, and the component's list of shared
 * task pointers. Slots outside 0..MaxFiles-1 throw std::out_of_range, except Probe and
 * HasOutputRecord, which answer nullptr or false. Probers, input records and output records are
 * made lazily on first request. Cleanup closes the probers before the base class cleans up. The
 * list hands tasks out by index, shared or removed, and fans pause, resume, stop and preview-flag
 * changes out over every task in list order. Index checks throw one message for all failures,
 * carrying the index that was asked for.
 */
#include "engine/FFmpegList.h"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "engine/ComponentMessages.h"
#include "media/TextFormat.h"

namespace quorvia {

namespace {
bool ValidSlot(int slot) { return slot >= 0 && slot < MaxFiles; }

// The exception's text is ListIndexError formatted with the index that failed.
[[noreturn]] void RaiseIndexError(int index) { throw std::out_of_range(StrFormat(msg::ListIndexError, index)); }
}  // namespace

// ---- TFFmpeg ----

// The worker may still be running Cleanup (virtual, reaching the probers):
// stop and join before the slots go.
TFFmpeg::~TFFmpeg() { Shutdown(); }

// Never creates a prober; ProbeFor does.
TAVProbe* TFFmpeg::Probe(int input) const { return ValidSlot(input) ? Probes[input].get() : nullptr; }

TAVProbe& TFFmpeg::ProbeFor(int input)
{
    if (!ValidSlot(input)) RaiseIndexError(input);
    // A second request for the same slot returns the same prober.
    if (!Probes[input]) Probes[input] = std::make_unique<TAVProbe>();
    return *Probes[input];
}

TInputOptions& TFFmpeg::InputRecord(int slot)
{
    if (!ValidSlot(slot)) RaiseIndexError(slot);
    // The copy is made empty here; the caller assigns the record into it.
    if (!InputRecords[slot]) InputRecords[slot] = std::make_unique<TInputOptions>();
    return *InputRecords[slot];
}

TOutputOptions& TFFmpeg::OutputRecord(int slot)
{
    if (!ValidSlot(slot)) RaiseIndexError(slot);
    if (!OutputRecords[slot]) OutputRecords[slot] = std::make_unique<TOutputOptions>();
    return *OutputRecords[slot];
}

bool TFFmpeg::HasOutputRecord(int slot) const { return ValidSlot(slot) && OutputRecords[slot]; }

void TFFmpeg::Cleanup()
{
    // An attached prober would keep pointing at the closed input.
    for (auto& probe : Probes) {
        // Probers are closed but kept, so Probe still returns them afterwards.
        if (probe) probe->Close();
    }
    TCustomFFmpeg::Cleanup();
}

// ---- TFFmpegList ----

int TFFmpegList::Add(TTaskPtr task)
{
    Items.push_back(std::move(task));
    // Add only appends, so the new index is the old count; e.g. with 2 tasks listed, the new one
    // gets index 2.
    return Count() - 1;
}

// std::exchange leaves Items empty and returns every task to the caller.
std::vector<TFFmpegList::TTaskPtr> TFFmpegList::TakeAll() { return std::exchange(Items, {}); }

// The returned tasks are dropped right here, on the caller's thread and under whatever lock it
// holds.
void TFFmpegList::Clear() { TakeAll(); }

TFFmpegList::TTaskPtr TFFmpegList::Take(int index)
{
    if (index < 0 || index >= Count()) RaiseIndexError(index);
    TTaskPtr task = std::move(Items[index]);
    // Erasing shifts each later task down by one index.
    Items.erase(Items.begin() + index);
    return task;
}


TFFmpeg& TFFmpegList::Item(int index) const
{
    if (index < 0 || index >= Count()) RaiseIndexError(index);
    // A reference to the task; it stays valid only while someone else keeps the task alive.
    return *Items[index];
}

TFFmpegList::TTaskPtr TFFmpegList::Shared(int index) const
{
    if (index < 0 || index >= Count()) RaiseIndexError(index);
    return Items[index];
}

int TFFmpegList::IndexOf(const TCustomFFmpeg& task) const
{
    for (int i = 0; i < Count(); ++i) {
        // Matched by address, so only this very task object counts.
        if (Items[i].get() == &task) return i;
    }
    return -1;
}

void TFFmpegList::PauseAll()
{
    for (auto& t : Items) t->Pause();
}

void TFFmpegList::ResumeAll()
{
    for (auto& t : Items) t->Resume();
}

void TFFmpegList::StopAll(bool wait)
{
    // Every task hears the stop before any is waited for: they drain together.
    for (auto& t : Items) t->StopOrTerminate(false);
    if (!wait) return;
    for (auto& t : Items) t->StopOrTerminate(true);
}

void TFFmpegList::SetPreviewAll(bool on)
{
    // Each flag change takes that task's own preview lock in turn.
    for (auto& t : Items) SetPreviewFlag(*t, pfPreviewer, on);
}

void TFFmpegList::SetPreviewBitmapAll(bool on)
{
    for (auto& t : Items) SetPreviewFlag(*t, pfPreviewEvent, on);
}

void SetPreviewFlag(TCustomFFmpeg& task, int bit, bool on)
{
    TRunControl& c = task.Control();
    std::lock_guard<std::mutex> lock(c.PreviewLock);
    // bit is a mask such as pfPreviewer or pfPreviewEvent; other bits are left alone.
    if (on) c.PreviewFlags |= bit;
    else c.PreviewFlags &= ~bit;
}

}  // namespace quorvia

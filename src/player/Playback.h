#pragma once
// The stages of one playback, each in its own file, working on the shared
// TPlaybackState (see PlaybackState.h for who runs what).
#include "player/PlaybackState.h"

namespace quorvia::playback {

// Demuxer.cpp: the demux thread (opens the file, reads, seeks) and, once it
// and the refresh thread have been joined, the closing of the streams.
void DemuxThreadRun(TPlaybackState& s);
void CloseStreams(TPlaybackState& s);

// StreamComponents.cpp
bool OpenComponent(TPlaybackState& s, int streamIndex);
void CloseComponent(TPlaybackState& s, int streamIndex);
// Starts an audio device that waits for the first picture (or for nothing
// when there is no video); once.
void ReleaseHeldAudio(TPlaybackState& s);

// VideoDecoder.cpp: the video decoding thread.
void VideoThreadRun(TPlaybackState& s);

// PictureQueue.cpp: hands a filtered picture to the picture queue (runs the
// frame hook); time in seconds, negative when unknown; -1 when the queue was
// aborted.
int QueuePicture(TPlaybackState& s, AVFrame* frame, double time, int64_t position);
// Forgets the queued pictures' target times and waits until the queue is
// empty (a seek flushed the decoder).
void FlushPictureQueue(TPlaybackState& s);

// VideoRefresh.cpp
void RefreshThreadRun(TPlaybackState& s);
void VideoRefresh(TPlaybackState& s, bool consume);
// The rectangle a picture of the given size and sample aspect takes on the surface.
TDisplayRect PictureRect(float aspectSetting, int surfaceWidth, int surfaceHeight, int pictureWidth,
                         int pictureHeight, AVRational sampleAspect);

// AudioOutput.cpp
bool OpenAudioDevice(TPlaybackState& s, int rate, int channels);
void CloseAudioDevice(TPlaybackState& s);

// AudioDisplay.cpp: draws the waveform or spectrum into s.AudioPicture.
void DrawAudioDisplay(TPlaybackState& s);

// SubtitleThread.cpp
void SubtitleThreadRun(TPlaybackState& s);
// Blends the due subpicture into a copy of the frame when one is due; returns
// the frame to show (the given one when nothing is blended).
const AVFrame* BlendSubtitles(TPlaybackState& s, const AVFrame& frame, double time, FramePtr& scratch);
void ReleaseDueSubPictures(TPlaybackState& s, double pictureTime);

// Clocks.cpp (seconds)
double AudioClock(const TPlaybackState& s);
double VideoClock(const TPlaybackState& s);
double ExternalClock();
double MasterClock(const TPlaybackState& s);
// Pause toggling shared by Pause, Resume and Stop.
void ApplyPause(TPlaybackState& s, bool pause);

}  // namespace quorvia::playback

// The media prober on a file of arbitrary bytes: load, then every question
// the program asks of a loaded file.
#include "FuzzSupport.h"
#include "probe/AVProbe.h"

using namespace quorvia;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::LoadEngineLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Silence();
    TAVProbe probe;
    if (!probe.LoadFile(fuzz::WriteScratch(data, size))) return 0;
    TFileStreamInfo file;
    probe.GetFileStreamInfo(file);
    for (int i = -1; i < probe.StreamCount(); ++i) {
        TAudioStreamInfo audio;
        TVideoStreamInfo video;
        probe.GetAudioStreamInfo(i, audio);
        probe.GetVideoStreamInfo(i, video);
        probe.IsAudioStream(i);
        probe.IsVideoStream(i);
    }
    probe.GetInfoText();
    probe.Close();
    return 0;
}

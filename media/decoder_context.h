// Opening and closing an FFmpeg video decoder context. Both happen under
// g_CodecLock: the channels' decoders are opened and closed from several
// threads at once. What differs between the programs' decoders (thread count,
// flags, bug workarounds, concealment) is a parameter.
#pragma once

#include <string>
#include <vector>

struct AVCodecContext;

// One setting of FFmpeg's codec option table by its name ("threads", "flags2",
// "skip_frame", ...) and its value as FFmpeg parses it ("2", "+fast", "noref").
struct CODEC_OPTION
{
    std::string name;
    std::string value;
};

struct DECODER_OPTIONS
{
    int nCodecId = 0; // an AVCodecID
    int nWidth = 0;   // the expected picture size; 0: what the stream says
    int nHeight = 0;
    int nThreadCount = 1;
    int nFlags = 0;            // AV_CODEC_FLAG_*
    int nFlags2 = 0;           // AV_CODEC_FLAG2_*
    int nWorkaroundBugs = 1;   // FF_BUG_AUTODETECT
    int nErrorConcealment = 3; // FFmpeg's default: guess motion vectors, deblock
    int nPixelFormat = -1;     // an AVPixelFormat the stream is expected in; -1: none
    // Applied after the fields above when the decoder is opened, so a named
    // option overrides the field it names. An option FFmpeg does not know
    // refuses the open: a misspelt name would otherwise be dropped silently.
    std::vector<CODEC_OPTION> namedOptions;
};

// Null when FFmpeg has no such decoder or refuses to open it.
AVCodecContext* OpenDecoderContext(const DECODER_OPTIONS& options);
// Frees the context, if any; it becomes null.
void CloseDecoderContext(AVCodecContext*& pContext);

// The AVIFile steps of writing a compressed video file, shared by both
// programs' AVI exports: open the file, create its video stream, put the
// codec in front of it, set the picture format, write pictures at their
// places and release the handles. What the two programs set differently (the
// stream header's buffer size, quality and name; the codec's key frames,
// quality and data rate) is passed in.
#pragma once

#include "afx/afx_windows.h"

#include <vfw.h>

#include <cstdint>

// The video stream header's fields that differ between the programs; the
// rest is a plain video stream of scale 1, so the rate is frames per second.
struct AVI_VIDEO_STREAM_HEADER
{
    DWORD nHandler; // the codec's four-character code, or 0
    DWORD nFramesPerSecond;
    int nWidth;
    int nHeight;
    DWORD nSuggestedBufferSize;
    DWORD nQuality;         // 0xFFFFFFFF: the codec's default
    const wchar_t* pszName; // nullptr: unnamed
};

// What the codec is asked for: handler, a key frame every so many frames,
// quality (0..10000), data rate in bytes per second and AVICOMPRESSF_* flags.
struct AVI_COMPRESSION
{
    DWORD nHandler;
    DWORD nKeyFrameEvery;
    DWORD nQuality;
    DWORD nBytesPerSecond;
    DWORD nFlags;
};

// Creates (or empties) the file for writing; the AVIFile error, S_OK on success.
// The platform's AVIFile layer may take a file name through the ANSI code
// page (Wine 8's fails to create a file named in Cyrillic or CJK under a
// Western code page, while accented Latin names work), which has no place
// for most letters of other languages. A path that does not come through it whole is written
// under a stand-in name of plain letters in the same folder, and
// AviReleaseFile gives the finished file its own name.
HRESULT AviOpenFile(PAVIFILE* ppFile, const wchar_t* pszPath);

HRESULT AviCreateVideoStream(PAVIFILE pFile, PAVISTREAM* ppStream, const AVI_VIDEO_STREAM_HEADER& header);

// The codec in front of the file's stream: every picture is written to the
// compressed stream, which hands the codec's output on to the file's stream.
HRESULT AviMakeCompressedStream(PAVISTREAM pFileStream, PAVISTREAM* ppCompressed, const AVI_COMPRESSION& options);

HRESULT AviSetVideoFormat(PAVISTREAM pStream, const BITMAPINFOHEADER& format);

// Bytes of one row of an uncompressed DIB: rows are padded to 32 bits.
uint32_t AviDibRowBytes(int nWidth, int nBitsPerPixel);

// An uncompressed bottom-up picture format of the given size and depth, its
// image size counted with the padded rows.
BITMAPINFOHEADER AviFrameFormat(int nWidth, int nHeight, int nBitsPerPixel);

// Writes one picture at a place of the stream. pWriteTo is the stream the
// picture goes to (the compressed one, or the file's own when uncompressed);
// pFileStream the file's own stream, from which the bytes that reached the
// file are read back and added to *pBytesWritten (may be null). False when
// the write failed or the place does not fit the stream's 32-bit places.
bool AviWriteVideo(PAVISTREAM pWriteTo, PAVISTREAM pFileStream, int64_t nPlace, const void* pData, LONG nBytes,
                   DWORD nFlags, uint64_t* pBytesWritten);

// A PCM audio stream of the given format: scale the block size, rate the
// bytes per second, one block per sample. The stream is released again when
// it refuses the format. Under Wine a file takes no new stream once a frame
// has been written to it, so every stream is made before the first frame.
HRESULT AviCreateAudioStream(PAVIFILE pFile, PAVISTREAM* ppStream, const WAVEFORMATEX& format);

// Appends nBytes of whole sample blocks at the stream's end and adds what
// reached the file to *pBytesWritten (may be null). Wine counts an audio
// stream's length in chunks and refuses a write at a sample position past
// the first chunk, so the place is always the stream's own length.
bool AviAppendAudio(PAVISTREAM pStream, const void* pData, LONG nBytes, uint64_t* pBytesWritten);

// Release a handle when there is one, and forget it. The file is finished
// when its last handle goes, so its streams are released first; a file that
// AviOpenFile wrote under a stand-in name then takes its own name, replacing
// any file of that name: false when it could not (the log says where it is).
void AviReleaseStream(PAVISTREAM* ppStream);
bool AviReleaseFile(PAVIFILE* ppFile);

// Sets the main header's microseconds per frame of a finished file from its
// first video stream's rate, when it differs. Wine's AVIFile writes the rate
// there instead of its inverse (25,000,000 at 25 frames per second), and
// players that trust the main header then play at a thousandth of the speed.
// False when the file cannot be opened or holds no such headers; a file
// whose header is right is left untouched.
bool AviFixMainHeaderFrameTime(const wchar_t* pszPath);

// Takes the last stream of a finished file out when it is an audio stream
// that holds no sample: its list becomes filler of the same size and the main
// header counts one stream less, so nothing else in the file moves. Wine's
// AVIFile wants every stream made before the first frame, before it is known
// whether any sound comes. False when the file cannot be opened or its last
// stream is not such a stream; the file is then left untouched.
bool AviDropEmptyAudioStream(const wchar_t* pszPath);

// Copies a GDI bitmap's pixels into pPixels in the given uncompressed
// format (from AviFrameFormat: its image size bytes must fit pPixels). True
// when every row of the format was copied.
bool AviReadBitmapPixels(HDC hDC, HBITMAP hBitmap, const BITMAPINFOHEADER& format, void* pPixels);

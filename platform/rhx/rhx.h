#pragma once
// The RHX movie library: plays one movie at a time from static state. It
// reads through the host's read callback, decodes into two off-screen video
// buffers of the display device, streams sound into one looping buffer of the
// sound device, and hands each shown frame and palette change back to the
// host through callbacks. StepMovie runs segments until one frame has been
// shown.
#include <cstdint>

namespace host {
class video_device;
class video_surface;
class audio_device;
}  // namespace host

// Results of PrepMovie and StepMovie.
inline constexpr int32_t RHX_OK = 0;
inline constexpr int32_t RHX_ERR_EOF = -1;
inline constexpr int32_t RHX_ERR_IO = -2;
inline constexpr int32_t RHX_ERR_SYNC = -3;
inline constexpr int32_t RHX_ERR_SND = -4;
inline constexpr int32_t RHX_ERR_NF = -5;
inline constexpr int32_t RHX_ERR_GFX_FIT = -6;
inline constexpr int32_t RHX_ERR_GFX_FAIL = -7;
inline constexpr int32_t RHX_ERR_BADFMT = -8;
inline constexpr int32_t RHX_ERR_GFX_CLR = -9;
inline constexpr int32_t RHX_ERR_PREP = -10;
inline constexpr int32_t RHX_ERR_DD = -11;
inline constexpr int32_t RHX_ERR_LOST = -12;

using rhx_alloc_callback_fn = void* (*)(uint32_t size);
using rhx_free_callback_fn = void (*)(void* pointer);
// Nonzero when all count bytes were read.
using rhx_read_callback_fn = int32_t (*)(void* file, void* destination, uint32_t count);
// The changed rectangle of the surface (rows `pitch` bytes apart) and where
// the library would place it; the result is ignored.
using rhx_show_frame_callback_fn = int32_t (*)(host::video_surface* surface, int32_t pitch,
                                               int32_t buffer_height, int32_t x, int32_t y,
                                               int32_t width, int32_t height, int32_t destination_x,
                                               int32_t destination_y, int32_t hicolour);
// `table` holds 256 entries of red, green, blue (0 to 63).
using rhx_palette_callback_fn = void (*)(const uint8_t* table, int32_t first, int32_t count);
// 0 continues, -1 pauses, anything else ends PlayMovie.
using rhx_poll_callback_fn = int32_t (*)();
using rhx_bank_switch_fn = void (*)(int32_t bank, int32_t argument);
// The frame reader's other segments; nonzero ends the ReadFrame call.
using rhx_segment_callback_fn = int32_t (*)(int32_t opcode, int32_t version, const uint8_t* data,
                                            int32_t length);

void SetMemoryCallbacks(rhx_alloc_callback_fn allocate, rhx_free_callback_fn release);
void SetReadCallback(rhx_read_callback_fn read);
void SetShowFrameCallback(rhx_show_frame_callback_fn show);
// Null restores the default, which hands the entries to the display device.
void SetPaletteCallback(rhx_palette_callback_fn palette);
void SetPollCallback(rhx_poll_callback_fn poll);
// Declares the screen and locks the video mode (video-mode segments are then
// ignored). The direct-screen values serve only the direct copy.
void SetScreen(int32_t width, int32_t height, int32_t pitch, int32_t bank_argument, uint8_t* screen,
               int32_t window_size, int32_t bank_size, rhx_bank_switch_fn bank_switch, int32_t hicolour);
// Bit 2 doubled lines; bits 0 and 1 (1 or 2) the half-height decoder.
void SetScreenFlags(int32_t flags);
// 3 or 4 source bytes to every 4 screen bytes in the direct copy.
void SetPlaneMode(int32_t mode);
void SetSoundDevice(host::audio_device* device);
void SetDirectDraw(host::video_device* device);
// The surface whose 16-bit pixel format would allow hi-colour buffers.
void SetPrimarySurface(host::video_surface* surface);
// Hundredths of a decibel: 0 full, -10000 silent.
void SetSoundVolume(int32_t volume);
void SetSoundPan(int32_t pan);
// Caller-owned I/O memory, used while it is large enough and never freed here.
void SetIoBuffer(void* buffer, uint32_t size);
void EnableModeSetting();

int32_t PrepMovie(void* file, int32_t x, int32_t y, int32_t track);
int32_t StepMovie();
void PauseMovie();
void StopMovie();
void EndMovie();
// PrepMovie, then StepMovie until it fails, polling after each frame; 0 for
// a normal end.
int32_t PlayMovie(void* file, int32_t x, int32_t y, int32_t track);

void GetFrameCounts(int32_t* shown, int32_t* skipped);
// Microseconds relative to the frame deadline (negative before it); 0
// without a running timer.
int32_t GetFrameClock();
const char* MovieErrorText(int32_t code);

// Decoding frame by frame without timer or sound: single-field 8-bit buffers
// and coded-block video only. Each call runs on a state of its own, so a
// playing movie is not disturbed.
struct rhx_frame_reader;
// Null when the file is not a movie or its first chunk cannot be read.
rhx_frame_reader* OpenFrameReader(void* file, rhx_segment_callback_fn segments);
// 0 with the frame's surface and size, or a result code (-1 at the end).
int32_t ReadFrame(rhx_frame_reader* reader, host::video_surface** surface, int32_t* width,
                  int32_t* height);
void CloseFrameReader(rhx_frame_reader* reader);

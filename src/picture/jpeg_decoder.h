#pragma once

#include <QtGlobal>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

// libjpeg's decompressor, set up for the decoders that read JPEG files through it.

// libjpeg reports errors by calling a function that must not return; it jumps back to the
// decoder. Warnings (corrupt data, a file cut short) mark the file as one to leave to Qt, which
// decodes such files in its own way.
struct TJpegErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Escape;
    bool Warned = false;
    int FirstWarning = 0; // its message code
};

[[noreturn]] inline void EscapeOnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegErrors *>(info->err)->Escape, 1);
}

inline void NoteJpegWarning(j_common_ptr info, int level)
{
    auto *errors = reinterpret_cast<TJpegErrors *>(info->err);
    if (level < 0 && !errors->Warned) {
        errors->Warned = true;
        errors->FirstWarning = errors->Manager.msg_code;
    }
}

struct TJpegDecoder {
    jpeg_decompress_struct Info{};
    TJpegErrors Errors;

    TJpegDecoder()
    {
        Info.err = jpeg_std_error(&Errors.Manager);
        Errors.Manager.error_exit = EscapeOnJpegError;
        Errors.Manager.emit_message = NoteJpegWarning;
        jpeg_create_decompress(&Info);
    }
    ~TJpegDecoder() { jpeg_destroy_decompress(&Info); }
    TJpegDecoder(const TJpegDecoder &) = delete;
    TJpegDecoder &operator=(const TJpegDecoder &) = delete;
};

// Reads the header of the file in memory; false when the file is one to leave to Qt.
inline bool ReadJpegHeader(TJpegDecoder &decoder, const uchar *data, qsizetype size)
{
    if (setjmp(decoder.Errors.Escape))
        return false;
    jpeg_mem_src(&decoder.Info, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&decoder.Info, TRUE) == JPEG_HEADER_OK && !decoder.Errors.Warned;
}

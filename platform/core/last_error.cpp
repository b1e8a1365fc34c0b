/*
 * Keeps one error code per thread, starting at ERROR_SUCCESS. It translates codes both ways: errno
 * values from system calls become the Windows codes that callers test, and codes become short
 * English texts for error boxes.
 */
#include "platform/core/last_error.h"

#include <cerrno>

namespace platform {
namespace {

// thread_local, so a failure on one thread never overwrites the code another thread is about to
// read.
thread_local uint32_t lastError = ERROR_SUCCESS;

}  // namespace

uint32_t GetLastError() { return lastError; }

void SetLastError(uint32_t code) { lastError = code; }

// Every text is a string literal with static storage, so the returned pointer stays valid and is
// never freed. ERROR_HANDLE_EOF, ERROR_NEGATIVE_SEEK, ERROR_ALREADY_EXISTS, ERROR_DIRECTORY and
// ERROR_FILE_CORRUPT have texts but no errno value maps to them here.
const char* ErrorText(uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The file was not found.";
    case ERROR_PATH_NOT_FOUND: return "The folder of the file was not found.";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many files are open.";
    case ERROR_ACCESS_DENIED: return "Access was denied.";
    case ERROR_INVALID_HANDLE: return "The file is not open.";
    case ERROR_OUTOFMEMORY: return "There is not enough memory for the file.";
    case ERROR_NOT_SAME_DEVICE: return "The file cannot be moved to another disk.";
    case ERROR_GEN_FAILURE: return "The operation failed.";
    case ERROR_SHARING_VIOLATION: return "The file is in use by another program.";
    case ERROR_HANDLE_EOF: return "The end of the file was reached.";
    case ERROR_FILE_EXISTS: return "The file already exists.";
    case ERROR_INVALID_PARAMETER: return "A parameter is not valid.";
    case ERROR_DISK_FULL: return "The disk is full.";
    case ERROR_NEGATIVE_SEEK: return "The position would be before the start of the file.";
    case ERROR_DIR_NOT_EMPTY: return "The folder is not empty.";
    case ERROR_ALREADY_EXISTS: return "The file or folder already exists.";
    case ERROR_FILENAME_EXCED_RANGE: return "The file name is too long.";
    case ERROR_FILE_TOO_LARGE: return "The file is too large.";
    case ERROR_DIRECTORY: return "The folder name is not valid.";
    case ERROR_FILE_CORRUPT: return "The file is damaged.";
    case ERROR_CANT_RESOLVE_FILENAME: return "The file name could not be resolved.";
    default: return "An unknown error occurred.";
  }
}

// Several errno values fold into one code. A read-only disk, a missing permission and a folder
// opened as a file all read as ERROR_ACCESS_DENIED.
uint32_t ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_OUTOFMEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EIO: return ERROR_GEN_FAILURE;
    // A would-block result is reported as a sharing violation, as are a busy device and a busy
    // executable.
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG:
    // Both a file past the size limit and a size that does not fit its type read as
    // ERROR_FILE_TOO_LARGE.
    case EOVERFLOW: return ERROR_FILE_TOO_LARGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace platform

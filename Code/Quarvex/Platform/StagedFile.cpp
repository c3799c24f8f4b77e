#include "Quarvex/Platform/StagedFile.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <streambuf>
#include <string>
#include <system_error>

#include "Quarvex/Utils/Errors.hpp"

namespace quarvex {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string reason(int error) { return std::strerror(error); }

// ".NAME.tmp-PID-N": the process id tells a later run whether the writer is still alive.
std::filesystem::path temporary_name(const std::filesystem::path& target) {
  static std::atomic<unsigned long> counter{0};
  std::string name = ".";
  name += target.filename().string();
  name += kTemporaryMark;
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter++);
  return target.parent_path() / name;
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
  return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename happened; only its durability is unknown
  ::fsync(fd);
  ::close(fd);
}

// Writes into a descriptor; the first failure is kept and reported by finish().
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }
  bool flush_all() { return drain() && error_ == 0; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* data = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0 && error_ == 0) {
      const ssize_t n = ::write(fd_, data, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
      } else {
        data += n;
        left -= static_cast<std::size_t>(n);
      }
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

}  // namespace

struct StagedFile::Impl {
  int fd = -1;
  bool named = false;  // opened under a temporary name (no O_TMPFILE here)
  std::unique_ptr<DescriptorBuffer> buffer;
  std::unique_ptr<std::ostream> stream;
};

StagedFile::StagedFile(std::filesystem::path target, bool owner_only)
    : impl_(std::make_unique<Impl>()), target_(std::move(target)) {
  const mode_t mode = owner_only ? 0600 : 0666;
  impl_->fd = ::open(folder_of(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (impl_->fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    temporary_ = temporary_name(target_);
    impl_->fd = ::open(temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    impl_->named = impl_->fd >= 0;
  }
  if (impl_->fd < 0) throw QuarvexError("Cannot create file " + target_.string() + ": " + reason(errno));
  impl_->buffer = std::make_unique<DescriptorBuffer>(impl_->fd);
  impl_->stream = std::make_unique<std::ostream>(impl_->buffer.get());
}

StagedFile::~StagedFile() {
  if (impl_->fd >= 0) ::close(impl_->fd);
  if (!temporary_.empty() && !keep_) ::unlink(temporary_.c_str());
}

std::ostream& StagedFile::stream() { return *impl_->stream; }

int StagedFile::descriptor() const { return impl_->fd; }

const std::filesystem::path& StagedFile::finish() {
  auto fail = [this](int error) -> void {
    throw QuarvexError("Cannot write file " + target_.string() + ": " + reason(error));
  };
  impl_->stream->flush();
  if (!impl_->buffer->flush_all()) fail(impl_->buffer->error());
  if (!*impl_->stream) fail(EIO);
  if (::fsync(impl_->fd) != 0) fail(errno);
  if (!impl_->named) {
    const std::filesystem::path name = temporary_name(target_);
    const std::string descriptor = "/proc/self/fd/" + std::to_string(impl_->fd);
    if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) fail(errno);
    temporary_ = name;
  }
  const int fd = impl_->fd;
  impl_->fd = -1;
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
  return temporary_;
}

void StagedFile::replace_target() {
  rename_durably(temporary_, target_);
  temporary_.clear();
}

void rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    throw QuarvexError("Cannot replace file " + to.string() + ": " + reason(errno));
  }
  sync_folder(folder_of(to));
}

std::vector<std::filesystem::path> abandoned_temporaries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (name.empty() || name[0] != '.' || mark == std::string::npos) continue;
    const std::string rest = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = rest.find('-');
    if (rest.empty() || rest.find_first_not_of("0123456789-") != std::string::npos) continue;
    // ".NAME.tmp-N" of the writer before this one carries no process id: always abandoned.
    const bool alive = dash != std::string::npos && dash > 0 && dash < 10 &&
                       (::kill(static_cast<pid_t>(std::stol(rest.substr(0, dash))), 0) == 0 || errno == EPERM);
    if (!alive) found.push_back(entry.path());
  }
  return found;
}

}  // namespace quarvex

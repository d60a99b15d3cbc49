#pragma once
// The file operations of the flash sequence on the Win32 file API: the program's own file opened
// with full sharing (it is running), temporary files created anew, attributes and DOS file times.
#include <string>

#include "flashtool/flash_files.h"

class Win32FlashFiles : public FlashFiles {
 public:
  // `program_path`: the full path the program was started from (UTF-16, may hold any characters).
  explicit Win32FlashFiles(std::wstring program_path) : program_path_(std::move(program_path)) {}

  std::FILE* open_program(long* error) override;
  std::FILE* create(const std::string& name, long* error) override;
  std::FILE* open_read(const std::string& name, long* error) override;
  int64_t size(const std::string& name) override;
  void set_read_only_hidden(const std::string& name) override;
  void set_dos_time(const std::string& name, uint32_t dos_date_time) override;
  void remove(const std::string& name) override;

 private:
  std::wstring program_path_;
};

// The full path of the running program.
std::wstring running_program_path();

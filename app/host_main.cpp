// ringtally-host [--desktop DIR] [--open-file PATH] [--backup-folder PATH] [--card-port N]
//                [--page-port N]
#include <cstdio>

#include "app/program_options.h"
#include "app/stream_host.h"

int main(int argc, char** argv) {
  HostOptions options;
  int answered = answer_command_line(host_command_line("ringtally-host", &options), arguments_of(argc, argv),
                                     stdout, stderr);
  if (answered >= 0) return answered;
  return run_stream_host(options);
}

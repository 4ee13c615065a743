// The shell benchmark's build of the program: the application with the benchmark's door.
#include "app/run.h"
#include "app_bench_door.h"

int main(int argc, char** argv) {
  kavri::bench_shell::AppBenchDoor door(argc, argv);
  return kavri::app::run(argc, argv, &door);
}

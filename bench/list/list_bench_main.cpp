// The list benchmark's build of the program: the application with the benchmark's door.
#include "app/run.h"
#include "list_bench_door.h"

int main(int argc, char** argv) {
  kavri::bench_list::ListBenchDoor door;
  return kavri::app::run(argc, argv, &door);
}

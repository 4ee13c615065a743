// The test build's entry: the application with the doors of the end-to-end checks.
#include "app/run.h"
#include "app/test_doors.h"

int main(int argc, char** argv) {
  kavri::app::TestDoors doors(argc, argv);
  return kavri::app::run(argc, argv, &doors);
}

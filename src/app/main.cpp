#include "app/run.h"
#include "base/huge_pages.h"

int main(int argc, char** argv) {
  kavri::start_with_huge_page_heap(argv);
  return kavri::app::run(argc, argv, nullptr);
}

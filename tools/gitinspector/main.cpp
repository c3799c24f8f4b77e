#include <iostream>

int main() {
  std::cerr << "gitinspector: not yet available\n";
  return 1;
}

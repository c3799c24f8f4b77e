#include <iostream>

int main() {
  std::cerr << "Quarvex: not yet available\n";
  return 1;
}

#include <iostream>

int main() {
  std::cout << "Not built yet\r\n";
  return 0;
}

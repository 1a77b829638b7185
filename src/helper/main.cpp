// larkway-helper: the root side of the Larkway client's link.

int main() { return 0; }

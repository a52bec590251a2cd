// Keeps this library non-empty until its first unit lands.

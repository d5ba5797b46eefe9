# Constant bit rate traffic across both autonomous systems.
CBR 1 4 100 512 1S 1S 0S PRIORITY PRECEDENCE
CBR 4 1 50 256 2S 5S 0S PRIORITY TOS

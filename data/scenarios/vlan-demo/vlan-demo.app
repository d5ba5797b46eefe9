# Host 1 browses the web servers on hosts 2 and 3.
HTTP 1 2 2 3 5S

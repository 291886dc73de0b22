# Install layout and Debian package.

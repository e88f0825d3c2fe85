#pragma once
// A small FTP client on libcurl for the upload form.

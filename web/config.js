// Page configuration, read at every start (the service worker fetches it fresh when the
// network is there). usageServer: the usage-counter server's address, "" for none; the
// server must list this page's origin for cross-origin requests.
window.tapvaultConfig = {
  usageServer: "",
};

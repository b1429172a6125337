// Loaded first: what goes wrong while the host page's other scripts load;
// the control reports it.
window.tavrinScriptErrors = [];
window.addEventListener("error", (e) => {
    const src = e.target && e.target.src;
    window.tavrinScriptErrors.push(src ? "could not load " + src
                                       : e.message + " (" + e.filename + ":" + e.lineno + ")");
}, true);

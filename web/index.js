// The index's script: the site's service worker (service-worker.js), so
// that a visit of the index alone keeps the whole site for use offline; the
// index says whether it does.
'use strict';
const offline = document.getElementById('offline');
if (!('serviceWorker' in navigator)) {
  offline.textContent = 'Ce navigateur ne garde pas ce site pour une utilisation hors ligne.';
} else {
  navigator.serviceWorker.register('service-worker.js')
    .then(() => navigator.serviceWorker.ready)
    .then(() => { offline.textContent = 'Ce site marche aussi hors ligne dans ce navigateur.'; })
    .catch((failure) => {
      offline.textContent = `Ce site ne pourra pas marcher hors ligne ici : ${failure}`;
    });
}

import './commun/ui/theme.css';
import './commun/ui/styles.css';
import { createRoot } from 'react-dom/client';
import { ouvrirBase } from './donnees/base';
import { Application } from './ecrans/Application';
import { lireTheme } from './donnees/apparence';
import { capturerSecretPont } from './natif/pont';

// The headless bridge's secret leaves the address bar before anything else runs.
capturerSecretPont();
// Start-up milestones, read by the start-up benchmark.
performance.mark?.('vestra-script');
// The store takes the longest to open: start now, the shell awaits the same opening.
ouvrirBase().catch(() => {
  /* reported by the shell's own wait */
});
// The chosen theme from the very first frame, so a dark device never flashes light.
document.documentElement.setAttribute('data-theme', lireTheme());
const racine = document.getElementById('racine');
if (racine) createRoot(racine).render(<Application />);

// Fails when the first screen's code (the entry chunk and its static imports, listed
// by the build) holds a screen that only shows past the lock screen: those load as
// their own chunks on first use, so start-up stays small.
import { readFileSync } from 'node:fs';

const INTERDITS = [
  /^app\/(modules|documents|sauvegarde|synchro|equipe|maj|formation)\//,
  // Of the team device, only what tells whether this page may be one.
  /^app\/secondaire\/(?!(stockage|indices)\.ts$)/,
  /^app\/ecrans\/(Coquille|EcranAccueil|EcranAVenir|EcranJournal)\.tsx$/,
  /^app\/ecrans\/parametres\//,
  /node_modules\/pdfmake\//,
];

let liste;
try {
  liste = JSON.parse(readFileSync('build/modules-demarrage.json', 'utf8'));
} catch (e) {
  console.error(`Liste des modules de démarrage illisible (construisez la page d'abord) : ${e.message}`);
  process.exit(1);
}
const fautifs = liste.modules.filter((m) => INTERDITS.some((r) => r.test(m)));
if (fautifs.length) {
  console.error('Chargés au démarrage alors qu’ils ne servent qu’après le verrouillage :');
  for (const m of fautifs) console.error(`  ${m}`);
  console.error('Importez-les avec lazy() / import() depuis l’écran qui les montre.');
  process.exit(1);
}
console.log(`Démarrage : ${liste.modules.length} modules, aucun écran d’après le verrouillage.`);

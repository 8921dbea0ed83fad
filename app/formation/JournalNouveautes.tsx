// The news journal card: what each version brought, filtered by kind of change. It
// needs nothing from the screen that shows it.
import { useState } from 'react';
import {
  FILTRES,
  JOURNAL_NOUVEAUTES,
  enteteVersion,
  libellePoints,
  versionsFiltrees,
  type Categorie,
  type Filtre,
} from './nouveautes';
import './formation.css';

const CLASSE_CATEGORIE: Readonly<Record<Categorie, string>> = {
  Nouveautés: 'f-pastille--vert',
  Améliorations: 'f-pastille--neutre',
  Corrections: 'f-pastille--orange',
};

export function JournalNouveautes() {
  const [filtre, setFiltre] = useState<Filtre>('Tout');
  const versions = versionsFiltrees(JOURNAL_NOUVEAUTES, filtre);
  return (
    <section className="v-carte f-journal" aria-labelledby="f-journal-titre">
      <h3 id="f-journal-titre">Journal des nouveautés (consultable sans Internet)</h3>
      <div className="f-onglets" role="tablist" aria-label="Filtrer le journal des modifications">
        {FILTRES.map((f) => (
          <button
            key={f}
            type="button"
            role="tab"
            className="f-onglet"
            aria-selected={filtre === f}
            aria-controls="f-journal-versions"
            onClick={() => setFiltre(f)}
          >
            {f}
          </button>
        ))}
      </div>
      <div id="f-journal-versions" role="tabpanel" aria-label={filtre} className="f-journal__versions">
        {versions.length === 0 && <p className="v-doux">Aucune modification de ce type dans le journal.</p>}
        {versions.map((v) => (
          // Keyed on the filter too: a new filter opens the current version again.
          <details key={`${filtre}-${v.version}`} className="f-version" open={v.actuelle}>
            <summary>
              <span className="f-version__titre">{enteteVersion(v)}</span>
              <span className={`f-pastille ${v.actuelle ? 'f-pastille--vert' : 'f-pastille--gris'}`}>
                {libellePoints(v.changements.length)}
              </span>
            </summary>
            <p className="f-version__resume">{v.resume}</p>
            <ul className="f-version__liste">
              {v.changements.map((ch, i) => (
                <li key={i}>
                  <span className={`f-pastille f-pastille--petite ${CLASSE_CATEGORIE[ch.categorie]}`}>
                    {ch.categorie}
                  </span>
                  <span>{ch.texte}</span>
                </li>
              ))}
            </ul>
          </details>
        ))}
      </div>
    </section>
  );
}

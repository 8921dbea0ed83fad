// Interactive help: the offline way of working, one tab per module, and the user guide
// as an A4 document.
import { useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { Icone } from '../commun/ui/Icone';
import { MODULES } from '../donnees/catalogue';
import { useCoquille } from '../coquille/contexte';
import { ouvrirApercu } from '../documents/visionneuse';
import { CARTES_PRISE_EN_MAIN, NOM_FICHIER_GUIDE, aideModule, guideUtilisation } from './aide';
import { APPLICATION, WHATSAPP } from './produit';
import { TexteRiche } from './TexteRiche';
import './formation.css';

const PRISE_EN_MAIN = 'prise-en-main';

export function EcranAide() {
  const c = useCoquille();
  const { identite, signalerSurcouche, ouvrirEcran, ouvrirModule } = c;
  const misesAJour = !c.modeSecondaire;
  const [onglet, setOnglet] = useState<string>(PRISE_EN_MAIN);
  const module = MODULES.find((m) => m.id === onglet);

  const ouvrirGuide = () =>
    ouvrirApercu({
      typeDocument: 'fiche',
      orientation: 'portrait',
      memoriser: false,
      construire: (orientation) => guideUtilisation(MODULES, identite, orientation),
      nomFichierPdf: () => NOM_FICHIER_GUIDE,
      nomFichierPartage: () => NOM_FICHIER_GUIDE,
      messagesRepli: {
        impression: 'Impression prête.',
        enregistrement: 'Guide PDF enregistré.',
        ouverture: 'Guide PDF enregistré.',
      },
      coquille: { signalerSurcouche },
    });

  const onglets = [
    { id: PRISE_EN_MAIN, libelle: 'Prise en main', icone: 'aide' },
    ...MODULES.map((m) => ({ id: m.id, libelle: m.nomCourt, icone: m.icone })),
  ];
  const aide = module ? aideModule(module) : null;

  return (
    <div className="f-ecran">
      <section className="f-entete">
        <h2>Aide interactive hors ligne — {APPLICATION}</h2>
        <p className="v-doux">
          Guide pas-à-pas disponible sans Internet
          {WHATSAPP && (
            <>
              {' '}
              · Assistance WhatsApp : <strong>{WHATSAPP}</strong>
            </>
          )}
        </p>
        <div className="f-actions">
          <Bouton variante="primaire" icone="imprimer" onClick={ouvrirGuide}>
            Guide PDF / Imprimer
          </Bouton>
          <Bouton icone="formation" onClick={() => ouvrirEcran('formation')}>
            Ouvrir la Formation
          </Bouton>
        </div>
      </section>

      <div className="f-onglets f-onglets--aide" role="tablist" aria-label="Rubriques de l'aide">
        {onglets.map((o) => (
          <button
            key={o.id}
            type="button"
            role="tab"
            id={`f-aide-${o.id}`}
            className="f-onglet"
            aria-selected={onglet === o.id}
            aria-controls="f-aide-panneau"
            onClick={() => setOnglet(o.id)}
          >
            <Icone nom={o.icone} taille={18} />
            <span>{o.libelle}</span>
          </button>
        ))}
      </div>

      <div id="f-aide-panneau" role="tabpanel" aria-labelledby={`f-aide-${onglet}`} className="f-aide">
        {aide && module ? (
          <section className="v-carte f-aide__carte">
            <h3>{aide.titre}</h3>
            <p>
              <TexteRiche texte={aide.resume} />
            </p>
            <ol className="f-etapes">
              {aide.etapes.map((e, i) => (
                <li key={i}>
                  <TexteRiche texte={e} />
                </li>
              ))}
            </ol>
            <div>
              <Bouton variante="primaire" icone={module.icone} onClick={() => ouvrirModule(module.id)}>
                {aide.bouton}
              </Bouton>
            </div>
          </section>
        ) : (
          <ol className="f-cartes">
            {CARTES_PRISE_EN_MAIN.map((carte, i) => (
              <li key={carte.titre} className="v-carte f-aide__carte">
                <h3>
                  <span className="f-numero" aria-hidden="true">
                    {i + 1}
                  </span>
                  {carte.titre}
                </h3>
                <p>
                  <TexteRiche texte={carte.texte} />
                </p>
                {carte.versMisesAJour && misesAJour && (
                  <div>
                    <Bouton icone="rafraichir" onClick={() => ouvrirEcran('mises_a_jour')}>
                      Ouvrir Mises à jour & Nouveautés
                    </Bouton>
                  </div>
                )}
              </li>
            ))}
          </ol>
        )}
      </div>
    </div>
  );
}

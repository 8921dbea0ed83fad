// About: the application, its version, how to reach the maker, and the publisher's card.
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import { MEDIAS_EDITEUR } from './medias';
import { APPLICATION, EDITEUR, FINALITE, MANAGER, PORTAIL, SLOGAN, VERSION, WHATSAPP } from './produit';
import './formation.css';

export function EcranAPropos() {
  const c = useCoquille();
  return (
    <div className="f-ecran f-apropos">
      <section className="v-carte f-apropos__tete">
        <div className="f-apropos__images">
          <img src="icones/application.svg" alt={`Icône ${APPLICATION}`} width={64} height={64} />
          <img className="f-apropos__logo" src={MEDIAS_EDITEUR.logo} alt={`Logo ${EDITEUR}`} />
        </div>
        <h2>À propos — {APPLICATION}</h2>
        <p className="v-doux">Version publique {VERSION}</p>
        {!c.modeSecondaire && (
          <div>
            <Bouton variante="primaire" icone="rafraichir" onClick={() => c.ouvrirEcran('mises_a_jour')}>
              Mises à jour & Nouveautés
            </Bouton>
          </div>
        )}
      </section>

      <section className="v-carte f-apropos__infos">
        <p>{FINALITE}</p>
        <dl className="f-faits">
          <div>
            <dt>Version publique :</dt> <dd>{VERSION}</dd>
          </div>
          {WHATSAPP && (
            <div>
              <dt>Assistance officielle VESTRA (WhatsApp) :</dt> <dd>{WHATSAPP}</dd>
            </div>
          )}
          {PORTAIL && (
            <div>
              <dt>Portail officiel :</dt> <dd>{PORTAIL}</dd>
            </div>
          )}
        </dl>
      </section>

      <section className="v-carte f-editeur" aria-labelledby="f-editeur-titre">
        <h3 id="f-editeur-titre">Éditeur officiel</h3>
        <p className="f-editeur__slogan">{SLOGAN}</p>
        <div className="f-editeur__signature">
          <div className="f-editeur__pour">POUR {EDITEUR}</div>
          <div className="f-editeur__role">Le Manager</div>
          <div className="f-editeur__images">
            <img src={MEDIAS_EDITEUR.signature} alt="Signature du Manager" />
            <img src={MEDIAS_EDITEUR.cachet} alt={`Cachet ${EDITEUR}`} />
          </div>
          <div className="f-filets" aria-hidden="true" />
          <div className="f-editeur__nom">{MANAGER}</div>
        </div>
      </section>
    </div>
  );
}
